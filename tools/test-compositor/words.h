#pragma once

#include <stdbool.h>
#include <stdio.h>

/* A command line split into words. A word is a run of non-blank bytes;
 * double-quoted parts of it may hold blanks, and in them \" \\ and \n
 * stand for a quote, a backslash and a line feed. */
struct tc_words {
    int count;
    char **items;
};

/* False with *error set when a quote is not closed or an escape unknown. */
bool tc_words_split(const char *line, struct tc_words *words, const char **error);
void tc_words_free(struct tc_words *words);
/* Writes text as one word, quoted when it is empty or holds blanks, quotes,
 * backslashes, line feeds or '=' (so it cannot be read as a field). */
void tc_write_word(FILE *out, const char *text);
