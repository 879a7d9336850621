mkdir '~new.s19'
