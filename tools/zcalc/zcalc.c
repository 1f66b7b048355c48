/*
 * zcalc: an integer calculator on top of the Quillon library.
 *
 *   zcalc EXPRESSION...   evaluates each argument and prints its value
 *   zcalc                 evaluates standard input line by line
 *
 * Expressions: decimal integers, + - * / % ^ (right-associative), unary
 * minus and plus, postfix ! (factorial), parentheses, and the functions
 * gcd(a, b), lcm(a, b), powmod(base, exponent, modulus), rising(x, n)
 * (x (x+1) ... (x+n-1)), random(bound) (uniform between 0 and bound
 * inclusive), log10(x) (a floating-point estimate, printed as such and not
 * usable in integer arithmetic) and shift(x, bits) (x times 2^bits, toward
 * zero for negative bits). Division rounds toward zero; the remainder takes
 * the divisor's sign. Undefined results print as the library names them
 * ("Error", "Infinity", "-Infinity").
 *
 * A malformed expression prints a message with its 1-based position and a
 * caret to standard error; the remaining arguments or lines are still
 * evaluated, and the exit status is 1. Blank input lines are skipped.
 */
#include <ctype.h>
#include <math.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quillon.h"

/* Records come from a pool that is reused from one expression to the next.
 * Their limbs belong to the library, which releases a record's old array
 * whenever it dimensions the record again, so memory follows the values of
 * the current expression. */
typedef struct {
    /* An array of pointers rather than of records: realloc may move the array while a parse is
       under way, and the records that Values already point to must not move with it. */
    Z **records;
    size_t count;
    /* Records below this index are in use by the current expression; it never exceeds count. */
    size_t used;
} Pool;

typedef struct {
    Z *integer;  /* null for a floating-point value */
    double real;
} Value;

/* All the state of one evaluation. The parse functions compute while they read, so no syntax tree
   is built: each returns the Value of the text it has consumed and leaves position just after it. */
typedef struct {
    const char *text;
    size_t position;
    /* The number of parseUnary calls now active, which parseUnary checks against MaximumDepth. */
    int depth;
    Pool *pool;
    /* Set by evaluate before parsing begins; fail jumps here from any depth of recursion. */
    jmp_buf failure;
    char message[200];
    /* Counted from 0; evaluate adds 1 when it reports it. */
    size_t errorPosition;
} Parser;

/* Limits use of the C stack. Parentheses, arguments, signs and exponents all recurse through
   parseUnary, so counting there covers every kind of nesting: "((1))" reaches depth 3 and "2^3^2"
   does too. */
enum { MaximumDepth = 500 };

static void outOfMemory(void) {
    fputs("zcalc: out of memory\n", stderr);
    exit(3);
}

/* Doubles the pool when all records are in use and zeroes each record as it is handed out, since
   it may still hold a value of an earlier expression. */
static Z *freshRecord(Pool *pool) {
    if (pool->used == pool->count) {
        size_t count = pool->count == 0 ? 16 : 2 * pool->count;
        Z **records = realloc(pool->records, count * sizeof *records);
        if (records == NULL) outOfMemory();
        pool->records = records;
        for (size_t i = pool->count; i < count; ++i) {
            Z *z = calloc(1, sizeof *z);
            if (z == NULL) outOfMemory();
            z->LocalStorage = 1;
            records[i] = z;
        }
        pool->count = count;
    }
    return Z_Zero(pool->records[pool->used++]);
}

/* The records themselves are the host's; their limbs go with the library. */
static void releasePool(Pool *pool) {
    for (size_t i = 0; i < pool->count; ++i) free(pool->records[i]);
    free(pool->records);
}

/* Does not return, and callers go on as if their test had passed. The jump skips the rest of every
   active parse function, so none may hold allocated memory when it calls this or another parse
   function. A message longer than the buffer is cut short. */
static void fail(Parser *parser, size_t position, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(parser->message, sizeof parser->message, format, arguments);
    va_end(arguments);
    parser->errorPosition = position;
    longjmp(parser->failure, 1);
}

/* Returns 0 at the end of the text. Skipping blanks moves position, which is why callers run peek
   before they store position: it then marks the first character of the operand, not the blank
   before it. */
static char peek(Parser *parser) {
    while (parser->text[parser->position] == ' ' || parser->text[parser->position] == '\t') ++parser->position;
    return parser->text[parser->position];
}

static int accept(Parser *parser, char character) {
    if (peek(parser) != character) return 0;
    ++parser->position;
    return 1;
}

static void expect(Parser *parser, char character) {
    if (!accept(parser, character)) {
        char found = peek(parser);
        /* The end of the text has its own message, because printing the 0 with %c would put a null
           byte in it. */
        if (found == 0) fail(parser, parser->position, "expected '%c' but the expression ended", character);
        fail(parser, parser->position, "expected '%c' but found '%c'", character, found);
    }
}

static Value integerValue(Z *z) {
    Value value = {z, 0.0};
    return value;
}

/* The position is that of the operand, so the caret points to the estimate rather than to the
   operator that could not use it. */
static Z *integerOf(Parser *parser, Value value, size_t position) {
    if (value.integer == NULL)
        fail(parser, position, "log10 gives a floating-point estimate, which integer arithmetic cannot use");
    return value.integer;
}

/* A machine integer argument (a count of factors or of bits). */
static intptr_t countOf(Parser *parser, Value value, size_t position, const char *function) {
    Z *z = integerOf(parser, value, position);
    int64_t count = Z_Get(z);
    /* A negative Kind is a special value and has no count. The comparisons with the intptr_t
       limits matter where that type is narrower than 64 bits. */
    if (z->Kind < 0 || !Z_IsQuad(z) || count > INTPTR_MAX || count < INTPTR_MIN)
        fail(parser, position, "%s needs a machine-sized integer here", function);
    return (intptr_t)count;
}

static Value parseExpression(Parser *parser);

static Value parseNumber(Parser *parser) {
    size_t start = parser->position;
    while (isdigit((unsigned char)parser->text[parser->position])) ++parser->position;
    size_t length = parser->position - start;
    /* Z_Number gets a terminated copy because the expression goes on after the digits: for "12+3"
       it must see "12" alone. The copy is freed before anything can call fail. */
    char *digits = malloc(length + 1);
    if (digits == NULL) outOfMemory();
    memcpy(digits, parser->text + start, length);
    digits[length] = 0;
    Z *z = Z_Number(freshRecord(parser->pool), digits);
    free(digits);
    return integerValue(z);
}

typedef struct {
    const char *name;
    int arity;
} Function;

/* A new entry also needs a branch in applyFunction, which treats any name it does not test for as
   powmod. An arity above 3 needs larger arrays in parseCall. */
static const Function functions[] = {
    {"gcd", 2}, {"lcm", 2}, {"powmod", 3}, {"rising", 2}, {"random", 1}, {"log10", 1}, {"shift", 2},
};

/* The order of the tests follows the arity: random is settled before arguments[1] is read and the
   two-argument functions before arguments[2], because entries beyond the arity were never set. */
static Value applyFunction(Parser *parser, const Function *function, Value *arguments, size_t *positions) {
    const char *name = function->name;
    if (strcmp(name, "log10") == 0) {
        Value value = {NULL, Z_Log(integerOf(parser, arguments[0], positions[0]))};
        return value;
    }
    Z *first = integerOf(parser, arguments[0], positions[0]);
    if (strcmp(name, "random") == 0) return integerValue(Z_Random(freshRecord(parser->pool), first));
    if (strcmp(name, "rising") == 0)
        return integerValue(Z_Pochhammer(first, countOf(parser, arguments[1], positions[1], name)));
    if (strcmp(name, "shift") == 0)
        return integerValue(Z_Shift(first, countOf(parser, arguments[1], positions[1], name)));
    Z *second = integerOf(parser, arguments[1], positions[1]);
    if (strcmp(name, "gcd") == 0) return integerValue(Z_GreatestCommonDivisor(freshRecord(parser->pool), first, second));
    if (strcmp(name, "lcm") == 0) return integerValue(Z_LeastCommonMultiple(freshRecord(parser->pool), first, second));
    return integerValue(Z_PowerModulo(first, second, integerOf(parser, arguments[2], positions[2])));
}

/* The caller has seen a letter at position, so digits can only follow it, as in log10. Names are
   compared with their lengths, so neither "gc" nor "gcdx" finds gcd. */
static Value parseCall(Parser *parser) {
    size_t start = parser->position;
    while (isalnum((unsigned char)parser->text[parser->position])) ++parser->position;
    size_t length = parser->position - start;
    const Function *function = NULL;
    for (size_t i = 0; i < sizeof functions / sizeof functions[0]; ++i)
        if (strlen(functions[i].name) == length && strncmp(functions[i].name, parser->text + start, length) == 0)
            function = &functions[i];
    if (function == NULL) fail(parser, start, "unknown function '%.*s'", (int)length, parser->text + start);
    expect(parser, '(');
    Value arguments[3];
    size_t positions[3];
    int count = 0;
    do {
        peek(parser);
        /* Tested before the argument is parsed, so the arrays are never written past the arity. In
           "gcd(1,2,3)" count is 2 when the third argument begins, and the message gives position
           9, that of the 3. */
        if (count == function->arity)
            fail(parser, parser->position, "%s takes %d argument%s", function->name, function->arity,
                 function->arity == 1 ? "" : "s");
        positions[count] = parser->position;
        arguments[count++] = parseExpression(parser);
    } while (accept(parser, ','));
    /* At least one argument has been parsed by now, so this concerns only functions of two or
       three, and the plural is right. */
    if (count < function->arity)
        fail(parser, parser->position, "%s takes %d arguments", function->name, function->arity);
    expect(parser, ')');
    return applyFunction(parser, function, arguments, positions);
}

static Value parsePrimary(Parser *parser) {
    char next = peek(parser);
    if (isdigit((unsigned char)next)) return parseNumber(parser);
    if (isalpha((unsigned char)next)) return parseCall(parser);
    if (accept(parser, '(')) {
        Value inner = parseExpression(parser);
        expect(parser, ')');
        return inner;
    }
    if (next == 0) fail(parser, parser->position, "expected a number, '(' or a function, but the expression ended");
    fail(parser, parser->position, "expected a number, '(' or a function, but found '%c'", next);
    /* Never reached, since fail jumps away. */
    return integerValue(NULL);
}

/* Factorials apply from the inside out: 3!! is (3!)!, that is 6! or 720. */
static Value parsePostfix(Parser *parser) {
    size_t position = (peek(parser), parser->position);
    Value value = parsePrimary(parser);
    while (accept(parser, '!')) value = integerValue(Z_Factorial(integerOf(parser, value, position)));
    return value;
}

static Value parseUnary(Parser *parser);

static Value parsePower(Parser *parser) {
    size_t position = (peek(parser), parser->position);
    Value base = parsePostfix(parser);
    if (!accept(parser, '^')) return base;
    size_t exponentPosition = (peek(parser), parser->position);
    /* Parsing the exponent with parseUnary allows a sign, as in 2^-1, and makes the operator
       right-associative: in 2^3^2 the exponent is itself the power 3^2, which gives 2^9, or 512. */
    Value exponent = parseUnary(parser);
    return integerValue(Z_Power(integerOf(parser, base, position), integerOf(parser, exponent, exponentPosition), NULL));
}

static Value parseUnary(Parser *parser) {
    size_t position = (peek(parser), parser->position);
    if (++parser->depth > MaximumDepth) fail(parser, position, "the expression is nested too deeply");
    Value value;
    /* The operand of a minus includes any power after it, so -2^2 is -(2^2), or -4. The reported
       position is the character after the sign. */
    if (accept(parser, '-')) value = integerValue(Z_Neg(integerOf(parser, parseUnary(parser), position + 1)));
    else if (accept(parser, '+')) value = parseUnary(parser);
    else value = parsePower(parser);
    /* Leaving a level gives it back, so a long flat sum such as 1+1+1 stays at depth 1 and only
       real nesting uses up the limit. */
    --parser->depth;
    return value;
}

/* Loops instead of recursing, which groups from the left: 7/2*2 is 3*2, or 6. */
static Value parseTerm(Parser *parser) {
    size_t position = (peek(parser), parser->position);
    Value value = parseUnary(parser);
    for (;;) {
        char operation = peek(parser);
        if (operation != '*' && operation != '/' && operation != '%') return value;
        ++parser->position;
        size_t operandPosition = (peek(parser), parser->position);
        /* The left operand is checked before the right one is parsed, so with faults in both the
           left one is reported. */
        Z *left = integerOf(parser, value, position);
        Z *right = integerOf(parser, parseUnary(parser), operandPosition);
        /* Only the returned record is used from here on; left and right are not read again. */
        if (operation == '*') value = integerValue(Z_Multiply(left, right));
        else if (operation == '/') value = integerValue(Z_Divide(left, right, NULL));
        else value = integerValue(Z_Modulo(left, right));
    }
}

/* Stops at the first character that is not + or - and leaves it to the caller: parsePrimary
   expects ')', parseCall ',' or ')', and evaluate the end of the text. Groups from the left, so
   7-2-1 is 4. */
static Value parseExpression(Parser *parser) {
    size_t position = (peek(parser), parser->position);
    Value value = parseTerm(parser);
    for (;;) {
        char operation = peek(parser);
        if (operation != '+' && operation != '-') return value;
        ++parser->position;
        size_t operandPosition = (peek(parser), parser->position);
        Z *left = integerOf(parser, value, position);
        Z *right = integerOf(parser, parseTerm(parser), operandPosition);
        value = integerValue(operation == '+' ? Z_Add(left, right) : Z_Subtract(left, right));
    }
}

static void printValue(Value value) {
    if (value.integer != NULL) {
        puts(Z_String_DLL(value.integer));
    } else if (isinf(value.real)) {
        /* printf would write an infinity as "inf"; these are the spellings the program uses for
           infinite values. */
        puts(value.real < 0 ? "-Infinity" : "Infinity");
    } else {
        printf("%.15g\n", value.real);
    }
    fflush(stdout);
}

/* Evaluates one expression; returns 0, or 1 after reporting a syntax error. */
static int evaluate(Pool *pool, const char *text) {
    Parser parser;
    memset(&parser, 0, sizeof parser);
    parser.text = text;
    parser.pool = pool;
    /* Takes back all records of the previous expression, whose value has already been printed. */
    pool->used = 0;
    if (setjmp(parser.failure) != 0) {
        /* The empty string padded to errorPosition columns puts the caret under the faulty
           character. For "2+*3" errorPosition is 2: the message says 3, and two spaces beyond the
           common indent bring the caret under the '*'. */
        fprintf(stderr, "zcalc: syntax error at position %zu: %s\n  %s\n  %*s^\n", parser.errorPosition + 1,
                parser.message, text, (int)parser.errorPosition, "");
        return 1;
    }
    Value value = parseExpression(&parser);
    /* parseExpression is content with a valid beginning, so "2 3" would pass as 2 without this
       test. It comes before printing, so a refused expression prints no value. */
    if (peek(&parser) != 0)
        fail(&parser, parser.position, "unexpected '%c' after the expression", parser.text[parser.position]);
    printValue(value);
    return 0;
}

/* An empty line counts as blank. main tests only input lines with this, so an empty argument still
   reaches the parser and is reported as an error. */
static int isBlank(const char *line) {
    for (; *line != 0; ++line)
        if (!isspace((unsigned char)*line)) return 0;
    return 1;
}

int main(int argc, char **argv) {
    Pool pool = {NULL, 0, 0};
    int status = 0;
    if (argc > 1) {
        /* Once set to 1, the status stays 1 whatever the later expressions give. */
        for (int i = 1; i < argc; ++i) status |= evaluate(&pool, argv[i]);
        releasePool(&pool);
        return status;
    }
    char *line = NULL;
    size_t capacity = 0;
    ssize_t length;
    /* getline reuses and enlarges one buffer, so a line's text lasts only until the next read;
       evaluate is finished with it by then. */
    while ((length = getline(&line, &capacity, stdin)) >= 0) {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
        if (!isBlank(line)) status |= evaluate(&pool, line);
    }
    /* The buffer must be freed even when no line could be read. */
    free(line);
    releasePool(&pool);
    return status;
}
