ln -s /dev/full '~new.s19'
