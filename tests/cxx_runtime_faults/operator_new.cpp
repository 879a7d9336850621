// A new-expression: the C++ runtime's operator new.
int *NewCount(void);
int *NewCount(void) { return new int(0); }
