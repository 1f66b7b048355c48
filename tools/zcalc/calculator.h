/*
 * The calculator's language: statements of a line, parsed and evaluated in
 * one pass (a recursive descent whose every step calls the library).
 *
 *   line       = [statement] {';' [statement]} ['#' comment]
 *   statement  = name '=' expression | expression | 'help' | 'quit' | 'exit'
 *   expression = term {('+' | '-') term}
 *   term       = unary {('*' | '/' | '%') unary}
 *   unary      = ('-' | '+') unary | power
 *   power      = postfix ['^' unary]          (so ^ is right-associative)
 *   postfix    = primary {'!'}
 *   primary    = digits | name | name '(' expression {',' expression} ')'
 *              | '(' expression ')'
 *
 * A statement that is an expression prints its value and keeps it as `_`;
 * an assignment prints nothing.
 */
#ifndef ZCALC_CALCULATOR_H
#define ZCALC_CALCULATOR_H

#include "records.h"

typedef struct {
    Pool pool;
    Variables variables;
    long long maximumDigits; /* refuse larger powers, factorials and shifts; 0: no limit */
    long long shownDigits;   /* abbreviate longer results; 0: print every digit */
} Calculator;

/* What happened on a line, as a set of flags. */
enum {
    LineRejected = 1,     /* a statement was refused, with a message on standard error */
    LineGaveError = 2,    /* a statement's value was the error value */
    LineAskedForHelp = 4, /* the line held the command help */
    LineAskedToQuit = 8   /* the line held the command quit or exit */
};

/* Runs the statements of one line, printing results on standard output and
 * a refused statement's position and reason on standard error; the
 * statements after a refused one are skipped. With requireStatement a line
 * without any statement (blank, or only a comment) is refused too. Returns
 * the line's flags. */
int calculatorRunLine(Calculator *calculator, const char *line, int requireStatement);

/* The index-th name a statement may use (the functions, the commands, then
 * the variables of calculator, a Calculator), or null past the last: the
 * words that line editing completes. */
const char *calculatorName(const void *calculator, size_t index);

void calculatorRelease(Calculator *calculator);

#endif
