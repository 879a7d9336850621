cp input.s19 '~new.s19'
ln -s '~new.s19' link.s19
