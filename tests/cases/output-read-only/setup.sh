chmod a-w '~new.s19'
