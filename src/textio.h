// The text streams the converter reads and writes: a regular file read as
// text, line by line, with positions that can be read again; a file written
// as text; and the two message channels.  They stand on the system's calls
// (os.h).
#ifndef TAVORIN_TEXTIO_H
#define TAVORIN_TEXTIO_H

// Most characters one line read stores, its line feed included.
#define TEXT_READ_MAX 199
// The size of a buffer that holds the characters of a line as read.
#define TEXT_LINE_BUFFER 224

typedef long long TextPos;   // a byte offset in the input file
struct TextIn;
struct TextOut;

// How a read ended: bits of TextLine's `outcome`.
enum {
    TEXT_LF = 1,       // at a line feed, which is not among the characters
    TEXT_CUT = 2,      // at the most one read stores, the line going on
    TEXT_NUL = 4,      // a NUL is among the characters
    TEXT_END = 8,      // at the end of the input, before a line feed
    TEXT_FAILED = 16   // reading the file failed, or it lost a mapped page
};

// One line, as a read gives it: its characters, and how the read ended.
struct TextLine {
    const char *text;   // the characters read, carriage returns dropped
    int length;         // how many
    int outcome;        // TEXT_LF and the others
};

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

// Reads the next line as text: carriage returns are dropped, Ctrl-Z ends the
// input, and at most TEXT_READ_MAX characters up to and including a line
// feed are taken.  A read that finds nothing gives no characters and
// TEXT_END.  The characters stay valid until the next read or close.  A
// file that shrinks while it is read gives TEXT_FAILED, not a crash.
void TextGetLine(TextIn *in, TextLine *line);
// Where the next line starts.
TextPos TextTell(TextIn *in);
// Tells, once all is read, whether a read failed or the file is no longer as
// it was opened: another size, time of last change or status-change time.
int TextChanged(TextIn *in);
// Tells the reader that lines from pos on will be read again, so that it
// keeps what it reads from there in memory while it has room.
void TextKeepFrom(TextIn *in, TextPos pos);

// Bytes of the input as they lie in memory: `length` of them, the file's
// from `base` on.
struct TextBytes {
    const unsigned char *bytes;
    TextPos base;
    long length;
};
// The window as it stands: what the reads before brought into memory.  It
// stays as it is until the next TextGetLine or the close.
TextBytes TextWindowOf(const TextIn *in);
// Reads up to n bytes of the file from pos on into buf, by position, the
// window staying as it is: how many (fewer at the end of the file), or -1
// when reading failed, which TextChanged then tells too.
long TextReadAt(TextIn *in, unsigned char *buf, long n, TextPos pos);

// The text-mode rules for one line, over bytes, as TextGetLine reads it:
// carriage returns are dropped, Ctrl-Z ends the input (it is not used), a
// NUL is a character that sets TEXT_NUL, and at most TEXT_READ_MAX
// characters up to and including a line feed are taken; after that many
// the line is cut (TEXT_CUT) unless only carriage returns and the end of
// the input follow, which are used.  The line may come in pieces: start it
// with TextDecodeStart, which gives it `room` for its characters
// (TEXT_READ_MAX at least), then give it each piece in turn until it is
// whole; `last` says that the input ends after bytes[n - 1].  A line that
// ends at the end of the input has TEXT_END, one cut there no outcome.
struct TextDecoding {
    char *text;    // the characters so far
    int length;    // how many
    int outcome;   // TEXT_LF and the others, once whole (TEXT_NUL before)
    int whole;     // the line has ended
};
void TextDecodeStart(TextDecoding *line, char *room);
// Decodes from bytes[0, n) and returns how many it used: all n unless the
// line became whole before them.
long TextDecode(TextDecoding *line, const unsigned char *bytes, long n, int last);

// Opens (creating or emptying) a file to be written as text.  Refuses a file
// that is the same file as `keep`, before anything of it is changed.
TextOut *TextOpenOut(const char *name, TextIn *keep);
// Writes a line's characters and, when it was read with a line feed, CR LF.
void TextPutLine(TextOut *out, const TextLine *line);
// Writes a line with a new beginning: `line` with its first `cut`
// characters (at most its length) replaced by `room` characters that the
// caller puts at the pointer returned, then CR LF when it was read with a
// line feed.  The line written has at most TEXT_LINE_BUFFER characters.
// Until its next call on `out` the caller may change any of the line's
// characters there, those after the room too.
char *TextPutLineReplacing(TextOut *out, const TextLine *line, int cut, int room);
// Writes n bytes as they are: lines taken as read, with their line ends.
void TextPutBytes(TextOut *out, const char *bytes, long n);
// Flushes and closes; returns 0 when every write, the flush and the close worked.
int TextCloseOut(TextOut *out);

// The message channels take UTF-8 text.  A console shows its characters;
// a file or a pipe gets its bytes.
// The console: standard error, unbuffered, written exactly as given.
void ConsolePut(const char *text);
// Standard output, written as text (a line feed becomes CR LF).
void StdoutPut(const char *text);

#endif
