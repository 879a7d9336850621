// A reference for the benchmark table: a static program that maps the input
// and writes it whole to a file, what moving the bytes costs.  Not a lower
// bound for tavorin: on large files of long lines the two come out close,
// and runs have found either ahead.
//   copy_floor INPUT OUTPUT
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3) return 2;
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) return 1;
    const char *map = (const char *)mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, in, 0);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (map == MAP_FAILED || out < 0) return 1;
    for (off_t at = 0; at < st.st_size;) {
        ssize_t put = write(out, map + at, (size_t)(st.st_size - at < 65536 ? st.st_size - at : 65536));
        if (put <= 0) return 1;
        at += put;
    }
    return close(out) != 0;
}
