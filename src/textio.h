// The text streams the converter reads and writes: a regular file read as
// text with positions that can be restored, a file written as text, and the
// two message channels.  They stand on the system's calls (os.h).
#ifndef TAVORIN_TEXTIO_H
#define TAVORIN_TEXTIO_H

// Most characters one line read stores.
#define TEXT_READ_MAX 199
// The size a line buffer must have: a read stores its characters and a NUL,
// and may use the bytes after them as scratch.
#define TEXT_LINE_BUFFER 224

typedef long long TextPos;       // a byte offset in the input file
struct TextIn;
struct TextOut;

// Readies the process for the streams; call it first.  A write to a broken
// pipe or past the file-size limit then fails instead of ending the program.
void TextStart(void);
// The program's arguments as UTF-8, the names in them as typed: on Windows
// they replace those the C runtime gave main, which are in the ANSI code
// page; elsewhere argc and argv stay as they are.
void TextArguments(int *argc, char ***argv);

// Opens a regular file for reading; anything else (a directory, a pipe, a
// device) is refused, since the converter reads its input twice by position.
TextIn *TextOpenIn(const char *name);
void TextCloseIn(TextIn *in);

// Reads one line as text: carriage returns are dropped, Ctrl-Z ends the input,
// and at most TEXT_READ_MAX characters up to and including a line feed are
// stored, followed by a NUL.  Returns how many were stored; 0 leaves buf as it
// was.  The end-of-file indicator is set when the read ran into the end of the
// input before a line feed.  *cut is set when the line goes on past the
// characters stored, *nul when a NUL is among them.  buf holds
// TEXT_LINE_BUFFER bytes.  A file that shrinks while it is read gives a read
// error, not a crash.
int TextGetLine(TextIn *in, char *buf, int *cut, int *nul);
// The next line, when it is clean: it lies whole in memory, ends in LF or
// CR LF, holds no other byte below 27 (no NUL, Ctrl-Z or stray CR), and fits
// one read.  Returns where it starts, without copying it, sets *body to the
// number of its characters before the line end, and moves past it.  Returns
// 0, and moves nowhere, for any other line: TextGetLine reads that one.
// A mapped page that the file lost reads as NULs, so that no line in it is
// clean; TextChanged tells of the loss.
const char *TextCleanLine(TextIn *in, int *body);
// The clean line at pos again, that TextCleanLine found with `body`
// characters, when it still lies in memory and still ends there in LF or
// CR LF: where it starts, and the position moves past it.  0 otherwise; the
// caller then seeks and reads it.  Clears the end-of-file indicator.
const char *TextLineAt(TextIn *in, TextPos pos, int body);
// Where the byte at pos lies in memory, where TextLineAt finds lines, and
// in *room how many bytes from there on do; 0 when it does not lie there.
const char *TextBytesAt(TextIn *in, TextPos pos, long *room);
int TextEof(TextIn *in);
int TextError(TextIn *in);       // a read failed: not the end of the input
// Sets the read error, and tells of it, when a read failed or the file is no
// longer as it was opened: another size or another time of last change, or
// a mapped page lost.
int TextChanged(TextIn *in);
TextPos TextTell(TextIn *in);
void TextSeek(TextIn *in, TextPos pos);   // also clears the end-of-file indicator

// Tells the reader that the program will seek back to positions from pos
// on, so that it keeps what it reads from there in memory while it has room,
// and serves those seeks without a system call.
void TextKeepFrom(TextIn *in, TextPos pos);
// A hint: the program will soon read the line at pos, so that, when the
// window holds it, the memory can start to fetch it.
void TextWillRead(TextIn *in, TextPos pos);

// Opens (creating or emptying) a file to be written as text.  Refuses a file
// that is the same file as `keep`, before anything of it is changed.
TextOut *TextOpenOut(const char *name, TextIn *keep);
// Writes one line of `length` characters, whose line feed, if it has one,
// is its last character: it becomes CR LF.
void TextPutLine(TextOut *out, const char *text, int length);
// Writes `body` characters and CR LF.
void TextPutRecord(TextOut *out, const char *text, int body);
// Room for n characters (at most TEXT_LINE_BUFFER) at the end of the output,
// to be written in place; TextPutDone then takes the n characters written.
char *TextPutRoom(TextOut *out, int n);
void TextPutDone(TextOut *out, int n);
// Writes n bytes as they are.
void TextPutBytes(TextOut *out, const char *bytes, long n);
// Copies n bytes, a line's worth, faster than the library does.
void TextCopy(char *to, const char *from, int n);
// Copies the clean lines (as TextCleanLine finds them) that follow in the
// input and begin with the two characters at `start` to the output, each
// with CR LF, and moves past them.
void TextCopyLines(TextIn *in, TextOut *out, const char *start);
// Flushes and closes; returns 0 when every write, the flush and the close worked.
int TextCloseOut(TextOut *out);

// The message channels take UTF-8 text.  A console shows its characters;
// a file or a pipe gets its bytes.
// The console: standard error, unbuffered, written exactly as given.
void ConsolePut(const char *text);
// Standard output, written as text (a line feed becomes CR LF).
void StdoutPut(const char *text);

#endif
