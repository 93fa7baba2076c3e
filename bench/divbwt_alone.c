/* divbwt_alone FILE: the suffix-sorting library and nothing else, as the yardstick for bwt.
 * Reads the file's bytes into memory, runs divbwt on them with a suffix array it allocates
 * itself, and writes the n bytes of output to standard output. */
#include <divsufsort.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: divbwt_alone FILE\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL || fseek(in, 0, SEEK_END) != 0) {
        perror(argv[1]);
        return 1;
    }
    const long n = ftell(in);
    rewind(in);
    unsigned char* text = malloc((size_t)n + 1);
    saidx_t* suffixes = malloc(((size_t)n + 1) * sizeof(saidx_t));
    if (text == NULL || suffixes == NULL || fread(text, 1, (size_t)n, in) != (size_t)n) {
        fprintf(stderr, "divbwt_alone: cannot read %s\n", argv[1]);
        return 1;
    }
    fclose(in);
    if (divbwt(text, text, suffixes, (saidx_t)n) < 0) {
        fprintf(stderr, "divbwt_alone: divbwt failed\n");
        return 1;
    }
    if (fwrite(text, 1, (size_t)n, stdout) != (size_t)n || fflush(stdout) != 0) {
        fprintf(stderr, "divbwt_alone: write failed\n");
        return 1;
    }
    return 0;
}
