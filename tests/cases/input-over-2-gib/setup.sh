# The worked example, then a hole after its termination record up to 3 GiB:
# only the size is large, and nothing after the termination record is read.
cp input.s19 big.s19
truncate -s 3G big.s19
