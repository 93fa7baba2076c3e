/*
 * A program that links libbwt as users do, through the installed header and library: for each
 * word on the command line it writes the transform and the word's row, and it checks that a
 * longer word, one the suffix sorter takes, comes back through its row. Exits 1 on any failure.
 */
#include <bwt.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char* what, int status)
{
    fprintf(stderr, "consumer: %s: %s\n", what, bwt_strerror(status));
    return 1;
}

int main(int argc, char** argv)
{
    bwt_options options = BWT_OPTIONS_INIT;
    size_t length = 100000;
    unsigned char* word = malloc(length);
    unsigned char* text = malloc(length);
    size_t row = 0;
    size_t i;
    int status;
    int a;

    for (a = 1; a < argc; ++a) {
        size_t n = strlen(argv[a]);
        status = bwt_transform_row((unsigned char*)argv[a], n, &row, NULL);
        if (status != BWT_OK) {
            return fail("bwt_transform_row", status);
        }
        printf("%s %zu\n", argv[a], row);
    }

    if (word == NULL || text == NULL) {
        return 1;
    }
    /* Letters from a simple generator: a primitive word of four letters. */
    for (i = 0; i < length; ++i) {
        word[i] = (unsigned char)('a' + (i * 2654435761u >> 7) % 4);
    }
    memcpy(text, word, length);
    options.threads = 2;
    status = bwt_transform_row(text, length, &row, &options);
    if (status != BWT_OK) {
        return fail("bwt_transform_row", status);
    }
    status = bwt_inverse_row(text, length, row, &options);
    if (status != BWT_OK) {
        return fail("bwt_inverse_row", status);
    }
    if (memcmp(text, word, length) != 0) {
        fprintf(stderr, "consumer: the row did not give the word back\n");
        return 1;
    }
    printf("libbwt %s\n", bwt_version());
    free(word);
    free(text);
    return 0;
}
