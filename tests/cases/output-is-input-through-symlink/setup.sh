ln -s input.s19 '~new.s19'
