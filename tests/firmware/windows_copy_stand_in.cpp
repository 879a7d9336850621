// A stand-in for fromelf.exe and arm-none-eabi-objcopy.exe in
// tests/windows_sort.sh, where the "ELF file" is already an S-record file:
// copies the input (the last argument, or for objcopy the one before the
// last) to the output (the argument after --output, or objcopy's last).
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const char *input = nullptr, *output = nullptr;
    for (int i = 1; i + 1 < argc; i++)
        if (std::strcmp(argv[i], "--output") == 0) output = argv[i + 1];
    if (output) {
        input = argv[argc - 1];
    } else if (argc >= 3) {
        input = argv[argc - 2];
        output = argv[argc - 1];
    }
    if (!input) return 2;
    std::FILE *from = std::fopen(input, "rb");
    std::FILE *to = from ? std::fopen(output, "wb") : nullptr;
    if (!to) return 1;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) std::fwrite(buffer, 1, got, to);
    std::fclose(from);
    return std::fclose(to) == 0 ? 0 : 1;
}
