/*
 * Evaluates a line of calculator statements while parsing it, with no syntax tree in between.
 * calculatorRunLine splits the line at semicolons and hands each statement to parseStatement,
 * which descends through one function per precedence level; each level returns a Value that is
 * already computed. All of them share one Parser, whose position only moves forward apart from a
 * brief lookahead. A refusal anywhere calls fail, which jumps straight back to calculatorRunLine,
 * so the functions in between need no error returns. Integer records come from the calculator's
 * pool, which is reset before each statement, while variables carry values from one statement to
 * the next.
 */
#include "calculator.h"

#include <ctype.h>
#include <math.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "output.h"
#include "size_limit.h"

/* The kinds of refusal, as the first words of their messages. */
static const char SyntaxError[] = "syntax error";
/* For text that parses but whose value cannot be used: a name without a value, a floating-point
   operand, or a count out of range. */
static const char ValueError[] = "error";
static const char SizeError[] = "result too large";

/* The state of one line's run. It lives in calculatorRunLine's frame, and the three failure fields
   and the message have meaning only after fail has filled them. */
typedef struct {
    Calculator *calculator;
    const char *text;
    /* A byte offset into text; functions save it before parsing an operand so that a later refusal
       can point at the operand's start. */
    size_t position;
    int depth;
    /* The Line... flags gathered so far, added to by each statement and returned to the caller. */
    int flags;
    jmp_buf failure;
    const char *failureKind;
    char message[240];
    size_t failurePosition;
} Parser;

/* Bounds the C stack used by the recursion. Since each nested parenthesis enters parseUnary once
   more, 499 pairs around a 1 use all 500 levels and one more pair is refused. */
enum { MaximumDepth = 500 };

static void fail(Parser *parser, const char *kind, size_t position, const char *format, ...)
    __attribute__((format(printf, 4, 5), noreturn));

/* Records the refusal and jumps to the setjmp in calculatorRunLine, which must still be active. It
   never returns, so callers need no return after it, but they must release their own heap memory
   first. A message too long for the buffer is cut short. */
static void fail(Parser *parser, const char *kind, size_t position, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(parser->message, sizeof parser->message, format, arguments);
    va_end(arguments);
    parser->failureKind = kind;
    parser->failurePosition = position;
    longjmp(parser->failure, 1);
}

/* A character of the input as a message shows it: 'x', or '\x1b' when it
 * does not print. */
typedef struct {
    /* The longest form, such as '\x1b', takes six characters and the terminator. Returning the
       array inside a struct lets a caller pass it straight to fail without managing a buffer. */
    char text[8];
} Quoted;

static Quoted quoted(char character) {
    Quoted quote;
    /* The cast matters: isprint is undefined for a negative char other than EOF, which bytes above
       127 can be. */
    if (isprint((unsigned char)character)) snprintf(quote.text, sizeof quote.text, "'%c'", character);
    else snprintf(quote.text, sizeof quote.text, "'\\x%02x'", (unsigned char)character);
    return quote;
}

/* The next significant character; a comment reads as the end of the line. */
static char peek(Parser *parser) {
    while (parser->text[parser->position] == ' ' || parser->text[parser->position] == '\t') ++parser->position;
    /* The position stays on the '#', so later calls also read the end of the line and nothing
       after the comment is parsed. */
    char next = parser->text[parser->position];
    return next == '#' ? 0 : next;
}

static size_t positionOfNext(Parser *parser) {
    /* Called for its side effect of skipping blanks, so that a caret lands on the next token and
       not on the space before it. */
    peek(parser);
    return parser->position;
}

/* Consumes the character only on a match; blanks before it are skipped either way. The character
   must not be 0, or the position would move past the end of the text. */
static int accept(Parser *parser, char character) {
    if (peek(parser) != character) return 0;
    ++parser->position;
    return 1;
}

static void expect(Parser *parser, char character) {
    if (accept(parser, character)) return;
    char found = peek(parser);
    if (found == 0) fail(parser, SyntaxError, parser->position, "expected '%c' but the line ended", character);
    fail(parser, SyntaxError, parser->position, "expected '%c' but found %s", character, quoted(found).text);
}

static int startsName(char character) { return isalpha((unsigned char)character) || character == '_'; }

/* The length of the name that starts text, 0 if none does. */
static size_t nameLength(const char *text) {
    if (!startsName(text[0])) return 0;
    size_t length = 1;
    while (startsName(text[length]) || isdigit((unsigned char)text[length])) ++length;
    return length;
}

static int nameIs(const char *text, size_t length, const char *name) {
    /* The text is a slice of the line without a terminator, so both lengths must agree: neither
       "gc" nor "gcdx" matches "gcd". */
    return strlen(name) == length && strncmp(text, name, length) == 0;
}

static Value integerValue(Z *z) {
    Value value = {z, 0.0};
    return value;
}

/* A null integer is what marks a Value as floating-point, so code must test it before using the
   record. */
static Value realValue(double real) {
    Value value = {NULL, real};
    return value;
}

static int isErrorValue(Value value) { return value.integer != NULL && value.integer->Kind == ZKind_Error; }

/* The gate between the two kinds of value. A real may be printed, assigned, put in parentheses or
   given a plus sign, but any operator that calls the library comes through here and refuses it. */
static Z *integerOf(Parser *parser, Value value, size_t position) {
    if (value.integer == NULL)
        fail(parser, ValueError, position,
             "log10 gives a floating-point estimate, which integer arithmetic cannot use");
    return value.integer;
}

/* A machine integer argument (a count of factors or of bits). */
static intptr_t countOf(Parser *parser, Value value, size_t position, const char *function) {
    Z *z = integerOf(parser, value, position);
    int64_t count = Z_Get(z);
    /* The count is used only after these checks. The comparisons with the intptr_t range matter
       where that type is narrower than 64 bits; elsewhere they cannot fail. */
    if (z->Kind < 0 || !Z_IsQuad(z) || count > INTPTR_MAX || count < INTPTR_MIN)
        fail(parser, ValueError, position, "%s needs a machine-sized integer here", function);
    return (intptr_t)count;
}

/* Refuses an operation whose result would have more digits than the limit.
 * Counts up to 10^15 show every digit of the estimate, larger ones its
 * first three. */
static void limitSize(Parser *parser, double digits, size_t position, const char *operation) {
    /* Callers check the estimate before starting the operation, because a computation under way in
       the library cannot be stopped midway. */
    long long limit = parser->calculator->maximumDigits;
    if (limit <= 0 || digits <= (double)limit) return;
    if (isinf(digits))
        fail(parser, SizeError, position,
             "%s would need more digits than any memory holds (the limit is %lld, set by --max-digits)", operation,
             limit);
    /* Both formats take the same arguments in the same order, so they can share this call. An
       estimate of 2.5e15 is shown as 2.5e+15. */
    fail(parser, SizeError, position,
         digits < 1e15 ? "%s would have about %.0f digits, more than the limit of %lld (raise it with --max-digits)"
                       : "%s would have about %.3g digits, more than the limit of %lld (raise it with --max-digits)",
         operation, digits, limit);
}

/* Functions ---------------------------------------------------------------- */

typedef struct {
    Value *values;
    /* Runs parallel to values, so that a refusal can point at the argument at fault; namePosition
       serves when the call as a whole is refused. */
    const size_t *positions; /* where each argument starts */
    size_t namePosition;     /* where the function's name starts */
} Arguments;

typedef Value (*Apply)(Parser *parser, Arguments arguments);

typedef struct {
    const char *name;
    int arity;
    Apply apply;
} Function;

static Z *integerArgument(Parser *parser, Arguments arguments, int index) {
    return integerOf(parser, arguments.values[index], arguments.positions[index]);
}

static Value applyAbs(Parser *parser, Arguments arguments) {
    return integerValue(Z_Abs(integerArgument(parser, arguments, 0)));
}

static Value applySign(Parser *parser, Arguments arguments) {
    Z *x = integerArgument(parser, arguments, 0);
    /* The sign is read before Z_Set overwrites the same record, so the argument's record can hold
       the result. */
    return integerValue(Z_Set(x, Z_Sign(x)));
}

static Value applyGcd(Parser *parser, Arguments arguments) {
    Z *gcd = poolRecord(&parser->calculator->pool);
    return integerValue(
        Z_GreatestCommonDivisor(gcd, integerArgument(parser, arguments, 0), integerArgument(parser, arguments, 1)));
}

static Value applyLcm(Parser *parser, Arguments arguments) {
    Z *lcm = poolRecord(&parser->calculator->pool);
    return integerValue(
        Z_LeastCommonMultiple(lcm, integerArgument(parser, arguments, 0), integerArgument(parser, arguments, 1)));
}

static Value applyPowmod(Parser *parser, Arguments arguments) {
    return integerValue(Z_PowerModulo(integerArgument(parser, arguments, 0), integerArgument(parser, arguments, 1),
                                      integerArgument(parser, arguments, 2)));
}

static Value applyRising(Parser *parser, Arguments arguments) {
    Z *x = integerArgument(parser, arguments, 0);
    intptr_t count = countOf(parser, arguments.values[1], arguments.positions[1], "rising");
    /* The count is converted first because the estimate needs it. The caret goes under the
       function's name, as the size depends on both arguments. */
    limitSize(parser, risingDigits(x, count), arguments.namePosition, "this rising factorial");
    return integerValue(Z_Pochhammer(x, count));
}

static Value applyRandom(Parser *parser, Arguments arguments) {
    Z *draw = poolRecord(&parser->calculator->pool);
    return integerValue(Z_Random(draw, integerArgument(parser, arguments, 0)));
}

static Value applyLog10(Parser *parser, Arguments arguments) {
    /* The one function that yields a real. */
    return realValue(Z_Log(integerArgument(parser, arguments, 0)));
}

static Value applyShift(Parser *parser, Arguments arguments) {
    Z *x = integerArgument(parser, arguments, 0);
    intptr_t bitCount = countOf(parser, arguments.values[1], arguments.positions[1], "shift");
    limitSize(parser, shiftDigits(x, bitCount), arguments.namePosition, "this shift");
    return integerValue(Z_Shift(x, bitCount));
}

/* Sizes the argument arrays in parseCall, so no entry of the functions table may have a larger
   arity. */
enum { MaximumArity = 3 };

/* Adding a function takes an entry here and its apply function. The names are also reserved:
   parseStatement refuses to assign to them, and calculatorName lists them in this order. */
static const Function functions[] = {
    {"abs", 1, applyAbs},       {"sign", 1, applySign},     {"gcd", 2, applyGcd},
    {"lcm", 2, applyLcm},       {"powmod", 3, applyPowmod}, {"rising", 2, applyRising},
    {"random", 1, applyRandom}, {"log10", 1, applyLog10},   {"shift", 2, applyShift},
};

static const Function *functionNamed(const char *text, size_t length) {
    for (size_t i = 0; i < sizeof functions / sizeof functions[0]; ++i)
        if (nameIs(text, length, functions[i].name)) return &functions[i];
    return NULL;
}

/* Expressions -------------------------------------------------------------- */

static Value parseExpression(Parser *parser);
/* Declared early because parsePower, defined before it, parses its exponent with it. */
static Value parseUnary(Parser *parser);

/* Expects the position on a digit. It stops at the first other character, so "12ab" reads 12 and
   the statement is then refused at the a. */
static Value parseNumber(Parser *parser) {
    size_t start = parser->position;
    while (isdigit((unsigned char)parser->text[parser->position])) ++parser->position;
    size_t length = parser->position - start;
    /* The digits are copied to give Z_Number a terminated string, as the line goes on after them. */
    char *digits = malloc(length + 1);
    if (digits == NULL) outOfMemory();
    memcpy(digits, parser->text + start, length);
    digits[length] = 0;
    Z *z = Z_Number(poolRecord(&parser->calculator->pool), digits);
    free(digits);
    return integerValue(z);
}

/* An argument that is the error value makes the call's value the error
 * value: some operations of the library read it as 0 (sign, shift, random,
 * the counts of rising and shift) or as -infinity (log10), which would hide
 * an undefined step from the result and from the exit status. */
static Value parseCall(Parser *parser, const Function *function, size_t namePosition) {
    expect(parser, '(');
    Value values[MaximumArity];
    size_t positions[MaximumArity];
    int count = 0;
    do {
        size_t position = positionOfNext(parser);
        /* Checked before the argument is stored, which keeps count within the arrays. With abs(1,
           2) the caret falls under the 2. */
        if (count == function->arity)
            fail(parser, SyntaxError, position, "%s takes %d argument%s", function->name, function->arity,
                 function->arity == 1 ? "" : "s");
        positions[count] = position;
        values[count++] = parseExpression(parser);
    } while (accept(parser, ','));
    /* The loop has parsed at least one argument by now, so only functions of two or more get here
       and the plural is right. */
    if (count < function->arity)
        fail(parser, SyntaxError, parser->position, "%s takes %d arguments", function->name, function->arity);
    expect(parser, ')');
    for (int i = 0; i < count; ++i)
        if (isErrorValue(values[i])) return values[i];
    Arguments arguments = {values, positions, namePosition};
    return function->apply(parser, arguments);
}

/* A variable's value goes into a fresh record: the operations work in place. */
static Value parseName(Parser *parser) {
    size_t start = parser->position;
    size_t length = nameLength(parser->text + start);
    const char *name = parser->text + start;
    parser->position += length;
    const Function *function = functionNamed(name, length);
    /* Blanks may stand before the parenthesis. Any name followed by one is taken as a call, even
       if a variable has that name. */
    if (peek(parser) == '(') {
        if (function == NULL) fail(parser, SyntaxError, start, "unknown function '%.*s'", (int)length, name);
        return parseCall(parser, function, start);
    }
    if (function != NULL) fail(parser, SyntaxError, parser->position, "expected '(' after the function %s", function->name);
    const Variable *variable = variableFind(&parser->calculator->variables, name, length);
    if (variable == NULL && nameIs(name, length, "_")) fail(parser, ValueError, start, "_ (the last result) has no value yet");
    if (variable == NULL) fail(parser, ValueError, start, "'%.*s' has no value", (int)length, name);
    if (variable->isReal) return realValue(variable->real);
    return integerValue(Z_Copy(poolRecord(&parser->calculator->pool), variable->record));
}

static Value parsePrimary(Parser *parser) {
    char next = peek(parser);
    if (isdigit((unsigned char)next)) return parseNumber(parser);
    if (startsName(next)) return parseName(parser);
    if (accept(parser, '(')) {
        /* Starts again at the lowest precedence; the matching parenthesis is required before the
           value is handed back. */
        Value inner = parseExpression(parser);
        expect(parser, ')');
        return inner;
    }
    /* A semicolon counts as the end here, so "2 +; 3" says that the statement ended instead of
       naming the semicolon. */
    if (next == 0 || next == ';')
        fail(parser, SyntaxError, parser->position, "expected a number, a name or '(', but the statement ended");
    fail(parser, SyntaxError, parser->position, "expected a number, a name or '(', but found %s", quoted(next).text);
}

static Value parsePostfix(Parser *parser) {
    size_t position = positionOfNext(parser);
    Value value = parsePrimary(parser);
    /* Each '!' applies to the result so far, with a fresh size check: 3!! is (3!)! = 720. */
    for (;;) {
        size_t operatorPosition = positionOfNext(parser);
        if (!accept(parser, '!')) return value;
        if (isErrorValue(value)) continue; /* the library's factorial reads it as 0 */
        Z *x = integerOf(parser, value, position);
        limitSize(parser, factorialDigits(x), operatorPosition, "this factorial");
        value = integerValue(Z_Factorial(x));
    }
}

static Value parsePower(Parser *parser) {
    size_t position = positionOfNext(parser);
    Value base = parsePostfix(parser);
    size_t operatorPosition = positionOfNext(parser);
    if (!accept(parser, '^')) return base;
    size_t exponentPosition = positionOfNext(parser);
    /* Going through parseUnary allows a signed exponent and makes the operator right-associative:
       2^3^2 first computes 3^2 = 9, then 2^9 = 512. */
    Z *exponent = integerOf(parser, parseUnary(parser), exponentPosition);
    Z *baseRecord = integerOf(parser, base, position);
    limitSize(parser, powerDigits(baseRecord, exponent), operatorPosition, "this power");
    return integerValue(Z_Power(baseRecord, exponent, NULL));
}

static Value parseUnary(Parser *parser) {
    size_t position = positionOfNext(parser);
    /* Parentheses, call arguments, exponents and repeated signs all recurse through here, so this
       one counter bounds them all. A refusal skips the decrement below, which does no harm as the
       parser ends with it. */
    if (++parser->depth > MaximumDepth) fail(parser, SyntaxError, position, "the expression is nested too deeply");
    Value value;
    /* The sign applies to a whole power, so -2^2 is -(2^2) = -4. */
    if (accept(parser, '-')) value = integerValue(Z_Neg(integerOf(parser, parseUnary(parser), position + 1)));
    else if (accept(parser, '+')) value = parseUnary(parser);
    else value = parsePower(parser);
    --parser->depth;
    return value;
}

static Value parseTerm(Parser *parser) {
    size_t position = positionOfNext(parser);
    Value value = parseUnary(parser);
    for (;;) {
        char operation = peek(parser);
        if (operation != '*' && operation != '/' && operation != '%') return value;
        ++parser->position;
        size_t operandPosition = positionOfNext(parser);
        /* The left side is checked before the right is parsed, so the leftmost unusable operand is
           reported. Looping instead of recursing groups from the left: 12/3*2 is 4*2 = 8. */
        Z *left = integerOf(parser, value, position);
        Z *right = integerOf(parser, parseUnary(parser), operandPosition);
        if (operation == '*') value = integerValue(Z_Multiply(left, right));
        else if (operation == '/') value = integerValue(Z_Divide(left, right, NULL));
        else value = integerValue(Z_Modulo(left, right));
    }
}

static Value parseExpression(Parser *parser) {
    size_t position = positionOfNext(parser);
    Value value = parseTerm(parser);
    for (;;) {
        char operation = peek(parser);
        if (operation != '+' && operation != '-') return value;
        ++parser->position;
        size_t operandPosition = positionOfNext(parser);
        Z *left = integerOf(parser, value, position);
        /* A whole term is taken as the right operand, so products bind tighter: 1+2*3 adds 6 to 1. */
        Z *right = integerOf(parser, parseTerm(parser), operandPosition);
        value = integerValue(operation == '+' ? Z_Add(left, right) : Z_Subtract(left, right));
    }
}

/* Statements --------------------------------------------------------------- */

static int statementEndsAt(Parser *parser, size_t position) {
    size_t saved = parser->position;
    parser->position = position;
    char next = peek(parser);
    parser->position = saved;
    return next == 0 || next == ';';
}

typedef struct {
    const char *word;
    int flag;
} Command;

static const Command commands[] = {{"help", LineAskedForHelp}, {"quit", LineAskedToQuit}, {"exit", LineAskedToQuit}};

/* A lone help, quit or exit; returns its flag, or 0 for any other statement. */
static int commandFlag(Parser *parser, size_t start, size_t length) {
    /* The word must be the whole statement: "quit" is a command, but "quit + 1" is an expression
       that reads a variable called quit. */
    if (length == 0 || !statementEndsAt(parser, start + length)) return 0;
    for (size_t i = 0; i < sizeof commands / sizeof commands[0]; ++i)
        if (nameIs(parser->text + start, length, commands[i].word)) return commands[i].flag;
    return 0;
}

/* The length of the name assigned by "name =" at start, 0 if the statement
 * is not an assignment. */
static size_t assignedNameLength(Parser *parser, size_t start) {
    /* Only looks ahead and leaves the parser where it was: "x = 5" gives 1, "x + 5" gives 0. */
    size_t length = nameLength(parser->text + start);
    if (length == 0) return 0;
    size_t after = start + length;
    while (parser->text[after] == ' ' || parser->text[after] == '\t') ++after;
    return parser->text[after] == '=' ? length : 0;
}

/* Tries a command, then an assignment, then an expression. Nothing is stored or printed until the
   whole statement has parsed, so a refused assignment leaves its variable as it was. */
static void parseStatement(Parser *parser) {
    Calculator *calculator = parser->calculator;
    size_t start = positionOfNext(parser);
    int command = commandFlag(parser, start, nameLength(parser->text + start));
    if (command != 0) {
        parser->flags |= command;
        parser->position += nameLength(parser->text + start);
        return;
    }
    size_t assigned = assignedNameLength(parser, start);
    const char *name = parser->text + start;
    if (assigned > 0) {
        if (functionNamed(name, assigned) != NULL)
            fail(parser, SyntaxError, start, "%.*s is a function and cannot be assigned", (int)assigned, name);
        parser->position = start + assigned;
        expect(parser, '=');
    }
    Value value = parseExpression(parser);
    char next = peek(parser);
    if (next != 0 && next != ';')
        fail(parser, SyntaxError, parser->position, "unexpected %s after the expression", quoted(next).text);
    if (isErrorValue(value)) parser->flags |= LineGaveError;
    if (assigned > 0) {
        /* Stored only after the right side is evaluated, so "x = x + 1" reads the old x. */
        variableSet(&calculator->variables, name, assigned, value);
        return;
    }
    printValue(value, calculator->shownDigits, poolRecord(&calculator->pool));
    variableSet(&calculator->variables, "_", 1, value);
}

/* The refused line with a caret under the failure (tabs kept, so the caret
 * lines up in a terminal). */
static void reportFailure(const Parser *parser) {
    /* Positions are counted from 0 inside the parser but shown from 1. The two spaces that end the
       format indent the caret line as much as the line above it. */
    fprintf(stderr, "zcalc: %s at position %zu: %s\n  %s\n  ", parser->failureKind, parser->failurePosition + 1,
            parser->message, parser->text);
    for (size_t i = 0; i < parser->failurePosition && parser->text[i] != 0; ++i)
        fputc(parser->text[i] == '\t' ? '\t' : ' ', stderr);
    fputs("^\n", stderr);
}

int calculatorRunLine(Calculator *calculator, const char *line, int requireStatement) {
    Parser parser;
    memset(&parser, 0, sizeof parser);
    parser.calculator = calculator;
    parser.text = line;
    /* Returns 0 when first called; a nonzero return means that fail has jumped here. It has to
       come before anything that can call fail. */
    if (setjmp(parser.failure) != 0) {
        /* Standard output may be buffered, so it is flushed to put the results of earlier
           statements before the message. */
        fflush(stdout);
        reportFailure(&parser);
        return parser.flags | LineRejected;
    }
    int statementCount = 0;
    do {
        /* Runs before each statement, so no code may count on a pool record beyond the statement
           that took it. */
        poolReset(&calculator->pool);
        char next = peek(&parser);
        /* Empty statements are skipped without being counted, so "1;;2" runs two statements and
           ";" alone runs none. */
        if (next != 0 && next != ';') {
            parseStatement(&parser);
            ++statementCount;
        }
        /* Leaves the rest of the line unread: "quit; 1" prints nothing. */
        if (parser.flags & LineAskedToQuit) break;
    } while (accept(&parser, ';'));
    if (statementCount == 0 && requireStatement)
        fail(&parser, SyntaxError, parser.position, "expected an expression");
    return parser.flags;
}

void calculatorRelease(Calculator *calculator) {
    poolRelease(&calculator->pool);
    variablesRelease(&calculator->variables);
}

const char *calculatorName(const void *calculator, size_t index) {
    const size_t functionCount = sizeof functions / sizeof functions[0];
    const size_t commandCount = sizeof commands / sizeof commands[0];
    /* Each table takes its share of the index and the rest passes on: with nine functions and
       three commands, index 9 is help and 12 is the first variable. Subtracting only after the
       comparison keeps the unsigned index from wrapping. */
    if (index < functionCount) return functions[index].name;
    index -= functionCount;
    if (index < commandCount) return commands[index].word;
    index -= commandCount;
    const Variables *variables = &((const Calculator *)calculator)->variables;
    return index < variables->count ? variables->entries[index].name : NULL;
}
