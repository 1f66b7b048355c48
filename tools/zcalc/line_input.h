/*
 * Lines from standard input. Interactively (standard input a terminal) each
 * line is asked for with a prompt; when zcalc is built with libedit it also
 * has line editing, completion of names and a history kept in
 * ~/.zcalc_history. Otherwise lines are read plainly, of any length.
 */
#ifndef ZCALC_LINE_INPUT_H
#define ZCALC_LINE_INPUT_H

#include <stddef.h>

typedef struct LineInput LineInput;

/* The words that the Tab key completes: words(context, i) is the i-th, null
 * past the last. */
typedef const char *(*CompletionWords)(const void *context, size_t index);

/* With line editing, Tab completes a name from words(context, ...). */
LineInput *lineInputOpen(int interactive, CompletionWords words, const void *context);
/* The next line without its line break, valid until the next call; null at
 * the end of the input. */
const char *lineInputRead(LineInput *input);
/* Saves the history (interactive sessions with libedit) and releases input. */
void lineInputClose(LineInput *input);
/* Whether this zcalc was built with line editing. */
int lineInputCanEdit(void);

#endif
