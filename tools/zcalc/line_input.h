/*
 * Lines from standard input. Interactively (standard input a terminal) each
 * line is asked for with a prompt; when zcalc is built with libedit it also
 * has line editing and a history kept in ~/.zcalc_history. Otherwise lines
 * are read plainly, of any length.
 */
#ifndef ZCALC_LINE_INPUT_H
#define ZCALC_LINE_INPUT_H

typedef struct LineInput LineInput;

LineInput *lineInputOpen(int interactive);
/* The next line without its line break, valid until the next call; null at
 * the end of the input. */
const char *lineInputRead(LineInput *input);
/* Saves the history (interactive sessions with libedit) and releases input. */
void lineInputClose(LineInput *input);
/* Whether this zcalc was built with line editing. */
int lineInputCanEdit(void);

#endif
