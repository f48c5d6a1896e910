/*
 * Splits a command line into heap-allocated words and writes text back as a single such word.
 * tc_words_split skips blanks, lets read_word copy one word without its quotes, and passes it to
 * push_word until the line ends. tc_write_word escapes the same three characters that read_word
 * decodes inside quotes, so written text reads back unchanged.
 */
#include "words.h"

#include <stdlib.h>
#include <string.h>

static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

/* Takes ownership of word even on failure, when it is freed here, so the caller must not free it
   again. */
static bool push_word(struct tc_words *words, char *word) {
    char **items = realloc(words->items, sizeof *items * (size_t)(words->count + 1));
    if (!items) {
        free(word);
        return false;
    }
    words->items = items;
    words->items[words->count++] = word;
    return true;
}

/* Reads one word at p into out; quoted parts may sit anywhere in it
 * (key="some text"). Returns where the word ends, NULL on an error. */
static const char *read_word(const char *p, char *out, const char **error) {
    size_t n = 0;
    bool quoted = false;
    for (; *p && (quoted || !is_blank(*p)); ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted || *p != '\\') {
            out[n++] = *p;
            continue;
        }
        /* A backslash at the very end of the line meets the terminating null here and is refused
           as an unknown escape, so the loop never steps past the end. */
        ++p;
        if (*p == 'n')
            out[n++] = '\n';
        else if (*p == '"' || *p == '\\')
            out[n++] = *p;
        else {
            *error = "unknown escape in quoted text";
            return NULL;
        }
    }
    if (quoted) {
        *error = "unterminated quote";
        return NULL;
    }
    out[n] = '\0';
    return p;
}

bool tc_words_split(const char *line, struct tc_words *words, const char **error) {
    words->count = 0;
    words->items = NULL;
    const char *p = line;
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (*p == '\0')
            return true;
        /* The rest of the line bounds the word, as quotes and escapes only shorten it: a"b c" is
           six bytes and yields four. */
        char *word = malloc(strlen(p) + 1);
        if (!word) {
            *error = "out of memory";
            break;
        }
        p = read_word(p, word, error);
        if (!p) {
            free(word);
            break;
        }
        if (!push_word(words, word)) {
            *error = "out of memory";
            break;
        }
    }
    /* Drops the words read so far, so a failed split leaves an empty list. */
    tc_words_free(words);
    return false;
}

void tc_words_free(struct tc_words *words) {
    for (int i = 0; i < words->count; ++i)
        free(words->items[i]);
    free(words->items);
    words->items = NULL;
    words->count = 0;
}

void tc_write_word(FILE *out, const char *text) {
    if (text[0] != '\0' && strpbrk(text, " \t\r\n\"\\=") == NULL) {
        fputs(text, out);
        return;
    }
    fputc('"', out);
    for (const char *p = text; *p; ++p) {
        if (*p == '\n')
            fputs("\\n", out);
        else {
            if (*p == '"' || *p == '\\')
                fputc('\\', out);
            fputc(*p, out);
        }
    }
    fputc('"', out);
}
