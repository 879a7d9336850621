cp input.s19 '~new.s19'
