/*
 * zcalc: an exact integer calculator on top of the Quillon library.
 *
 * The command line and the three ways in: expressions as arguments, lines
 * from standard input, or an interactive session when standard input is a
 * terminal. The language itself is in calculator.c.
 */
#include <ctype.h>
#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "calculator.h"
#include "line_input.h"
#include "quillon.h"

/* Both --help and a line that asks for help print this text. It repeats facts held elsewhere as
   literals: the default limit of 100000000 is DefaultMaximumDigits, and the option names must
   match Options and ShortOptions, so a change to one of those has to be made here as well. */
static const char Usage[] =
    "Usage: zcalc [OPTION]... [EXPRESSION]...\n"
    "Exact arithmetic on integers of any size. zcalc evaluates each EXPRESSION\n"
    "and prints its value; without one it reads standard input line by line,\n"
    "as an interactive session (a prompt, line editing, history in\n"
    "~/.zcalc_history) when standard input is a terminal. There Tab completes\n"
    "a name, and Ctrl-C discards the line being typed (during a computation it\n"
    "ends zcalc).\n"
    "\n"
    "Options:\n"
    "  -e, --expression=EXPR  evaluate EXPR too (for one that starts with '-' and a\n"
    "                         letter, which would read as an option)\n"
    "  -d, --digits=N         show a result longer than 2N digits as its first and\n"
    "                         last N digits and its digit count (default 0:\n"
    "                         every digit)\n"
    "  -m, --max-digits=N     refuse a power, factorial, rising factorial or shift\n"
    "                         whose result would have more than N decimal digits\n"
    "                         (default 100000000; 0 removes the limit)\n"
    "  -q, --quiet            start an interactive session without the greeting\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Language (one or more statements a line, separated by ';'):\n"
    "  name = expression     assign (prints nothing); names are letters, digits\n"
    "                        and '_', starting with a letter or '_'\n"
    "  expression            print the value; _ holds the last printed value\n"
    "  # ...                 a comment, to the end of the line\n"
    "  help, quit, exit      alone on a line: this help; end the input\n"
    "Numbers are decimal digits (1000000; not 1e6 or 1_000_000).\n"
    "Operators, loosest first:\n"
    "  a + b   a - b         sum, difference\n"
    "  a * b   a / b   a % b product, quotient rounded toward zero, remainder with\n"
    "                        the divisor's sign (-7 / 2 is -3, -7 % 2 is 1)\n"
    "  -a   +a               unary minus and plus\n"
    "  a ^ b                 power, right-associative (2^3^2 is 512, -2^2 is -4)\n"
    "  a!                    factorial\n"
    "  ( a )                 grouping\n"
    "Functions:\n"
    "  abs(x)   sign(x)      magnitude; -1, 0 or 1\n"
    "  gcd(a, b)   lcm(a, b) greatest common divisor, least common multiple\n"
    "  powmod(b, e, m)       b^e reduced modulo m\n"
    "  rising(x, n)          x (x+1) ... (x+n-1)\n"
    "  shift(x, bits)        x times 2^bits, toward zero for negative bits\n"
    "  random(bound)         uniform between 0 and bound inclusive, with its sign\n"
    "  log10(x)              floating-point estimate of log10 |x|; it prints, but\n"
    "                        integer arithmetic cannot use it\n"
    "An undefined result prints as Error (1/0, 0^0, powmod(2, 3, 0)) and stays\n"
    "Error through every later operation ((1/0)! too); the library's infinities\n"
    "print as Infinity and -Infinity (log10(0)).\n"
    "\n"
    "Examples:\n"
    "  zcalc '2^127 - 1'\n"
    "  zcalc 'x = 2^64 + 1; x * x' '_ % 1000'\n"
    "  echo '30! / 28!' | zcalc\n"
    "  zcalc --digits 10 '1000!'\n"
    "  zcalc '-7 % 2' 'x = 12' -e '-x^2'\n"
    "\n"
    "Exit status:\n"
    "  0  every statement was evaluated, and none gave Error (Infinity and\n"
    "     -Infinity are values)\n"
    "  1  a statement was refused: a syntax error, a name without a value, or a\n"
    "     result beyond --max-digits (reported on standard error with its\n"
    "     position); or the command line was wrong. 1 wins over 2.\n"
    "  2  a statement's value was Error\n"
    "  3  zcalc ran out of memory\n"
    "An interactive session reports each error as it happens and ends with 0.\n";

/* QUILLON_VERSION_STRING has to be a string literal macro, since it is joined to its neighbours
   when compiled. runInput prints this to a terminal only, so piped input never finds it among the
   results. */
static const char Banner[] =
    "zcalc " QUILLON_VERSION_STRING ": exact integer arithmetic. Type help for the language, quit or Ctrl-D to leave.\n";

/* This is in force until -m replaces it; -m 0 removes the limit. */
enum { DefaultMaximumDigits = 100000000 };

/* What the command line asks for beyond the calculator's settings. */
typedef struct {
    /* The array is allocated by addExpression and freed by main, but the strings are those of argv
       and must not be freed. */
    const char **expressions;
    /* A count of zero is what sends main to standard input, so options alone, as in zcalc -q,
       still start reading lines. */
    size_t expressionCount;
    int quiet; /* no banner in an interactive session */
} CommandLine;

/* Does not return. Callers depend on that: countArgument would otherwise go on to return a count
   it has just refused. */
static void usageError(void) {
    fputs("Try 'zcalc --help' for more information.\n", stderr);
    exit(1);
}

/* A count of digits given to an option: a decimal number of 0 or more. */
static long long countArgument(const char *text, const char *option) {
    /* strtoll reports overflow only through errno and never clears it, hence the reset before the
       call. An empty text leaves end at text, and trailing characters leave it short of the
       terminator: "1e6" stops at the 'e' and is refused rather than read as 1. */
    char *end = NULL;
    errno = 0;
    long long count = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || count < 0) {
        fprintf(stderr, "zcalc: %s needs a count of digits (0 or more), not '%s'\n", option, text);
        usageError();
    }
    return count;
}

/* The array grows by one slot per call, which keeps the order of the command line. The count rises
   only after realloc has succeeded, and outOfMemory does not return. */
static void addExpression(CommandLine *commandLine, const char *text) {
    const char **grown = realloc(commandLine->expressions, (commandLine->expressionCount + 1) * sizeof *grown);
    if (grown == NULL) outOfMemory();
    grown[commandLine->expressionCount++] = text;
    commandLine->expressions = grown;
}

/* getopt_long leaves optopt at 0 for a long option it doesn't know, so the whole argument is shown
   then; for an unknown letter optopt holds that letter. Ends the program through usageError. */
static void reportUnknownOption(int option, const char *argument) {
    if (option != 0) fprintf(stderr, "zcalc: unknown option '-%c'\n", option);
    else fprintf(stderr, "zcalc: unknown option '%s'\n", argument);
    fputs("zcalc: an expression that starts with '-' and a letter goes after -e or --\n", stderr);
    usageError();
}

/* With a null flag field getopt_long returns the letter in the last field, so long and short forms
   share one case in parseCommandLine. The all-zero entry ends the table both for getopt_long and
   for the loop in takesNextArgument. */
static const struct option Options[] = {
    {"expression", required_argument, NULL, 'e'}, {"digits", required_argument, NULL, 'd'},
    {"max-digits", required_argument, NULL, 'm'}, {"help", no_argument, NULL, 'h'},
    {"version", no_argument, NULL, 'V'},          {"quiet", no_argument, NULL, 'q'},
    {NULL, 0, NULL, 0},
};
/* The ':' in second place makes a missing value come back as ':' instead of '?', so that it gets a
   message of its own. A letter followed by ':' takes a value and must agree with required_argument
   in Options and with the "edm" in takesNextArgument. */
static const char ShortOptions[] = "-:e:d:m:qhV";

/* An option is '-' or "--" and a letter, or "--" alone; any other argument
 * that starts with '-' ("-7 % 2", "--3", "-(1)") is an expression. */
static int looksLikeOption(const char *argument) {
    if (argument[0] != '-') return 0;
    /* The cast is needed because isalpha is undefined for negative char values, which bytes
       outside ASCII can have. */
    if (isalpha((unsigned char)argument[1])) return 1;
    return argument[1] == '-' && (argument[2] == 0 || isalpha((unsigned char)argument[2]));
}

/* Whether argument is an option whose value is the next argument: -e, -d or
 * -m alone, or (an abbreviation of) a long one with a value and no '='. */
static int takesNextArgument(const char *argument) {
    if (argument[0] != '-') return 0;
    /* "-e" alone waits for the next argument, while "-e1+1" already carries its value and has a
       third character. The test against 0 comes before strchr, which would find the terminator of
       "edm" for a lone "-". */
    if (argument[1] != '-') return argument[1] != 0 && argument[2] == 0 && strchr("edm", argument[1]) != NULL;
    const char *name = argument + 2;
    /* An empty name is "--" itself; it has to be turned away here, since comparing zero characters
       would match the first entry of Options. */
    if (name[0] == 0 || strchr(name, '=') != NULL) return 0;
    /* Comparing only as many characters as were typed accepts abbreviations as getopt_long does:
       "--dig" matches "digits", so the argument after it is a value. */
    for (const struct option *option = Options; option->name != NULL; ++option)
        if (option->has_arg == required_argument && strncmp(option->name, name, strlen(name)) == 0) return 1;
    return 0;
}

/* A copy of argv in which each expression that starts with '-' is preceded
 * by -e, so that getopt takes it as the value of -e rather than an option. */
static char **markExpressions(int argc, char **argv, int *markedCount) {
    /* Static because the returned array keeps pointing to it after the function ends. */
    static char expressionOption[] = "-e";
    /* Each argument yields at most two entries, itself and a "-e" before it. The extra entry stays
       null from calloc and ends the array as argv is ended. */
    char **marked = calloc(2 * (size_t)argc + 1, sizeof *marked);
    if (marked == NULL) outOfMemory();
    int count = 0;
    int optionsEnded = 0;
    for (int i = 0; i < argc; ++i) {
        const char *argument = argv[i];
        /* The value of an option is never marked. For '-7 % 2' -e '-x^2' the result is -e '-7 % 2'
           -e '-x^2': the first expression gains a "-e", the second already has one. Starting
           beyond 1 keeps the program's name from being taken for an option. */
        int isValue = i > 1 && takesNextArgument(argv[i - 1]) && !optionsEnded;
        if (i > 0 && !optionsEnded && !isValue && argument[0] == '-' && argument[1] != 0 && !looksLikeOption(argument))
            marked[count++] = expressionOption;
        /* After "--" getopt reads nothing more as an option, so a "-e" inserted there would itself
           be evaluated as an expression. A "--" that is the value of an option does not count as
           the end. */
        if (!isValue && strcmp(argument, "--") == 0) optionsEnded = 1;
        marked[count++] = argv[i];
    }
    *markedCount = count;
    return marked;
}

/* Reads the options into calculator and collects the expressions in the
 * order they were given. */
static CommandLine parseCommandLine(int argc, char **argv, Calculator *calculator) {
    CommandLine commandLine = {NULL, 0, 0};
    /* Silences getopt's own messages; the ':' and default cases print zcalc's instead. */
    opterr = 0;
    int option;
    /* The leading '-' hands over the other arguments in place, as option 1. */
    while ((option = getopt_long(argc, argv, ShortOptions, Options, NULL)) != -1) {
        switch (option) {
        case 1:
        case 'e': addExpression(&commandLine, optarg); break;
        case 'd': calculator->shownDigits = countArgument(optarg, "--digits"); break;
        case 'm': calculator->maximumDigits = countArgument(optarg, "--max-digits"); break;
        case 'q': commandLine.quiet = 1; break;
        /* Acts as soon as it is reached, so mistakes further along the command line are not
           reported. */
        case 'h': fputs(Usage, stdout); exit(0);
        case 'V': puts("zcalc " QUILLON_VERSION_STRING); exit(0);
        case ':':
            fprintf(stderr, "zcalc: option '%s' needs an argument\n", argv[optind - 1]);
            usageError();
            break;
        default: reportUnknownOption(optopt, argv[optind - 1]);
        }
    }
    /* getopt_long stops at "--" and leaves optind at the argument after it. Without a "--" every
       argument has already been handed over above and nothing remains here. */
    for (int i = optind; i < argc; ++i) addExpression(&commandLine, argv[i]);
    return commandLine;
}

/* Runs one line and answers its commands; returns the line's flags. */
static int runLine(Calculator *calculator, const char *line, int requireStatement) {
    int flags = calculatorRunLine(calculator, line, requireStatement);
    if (flags & LineAskedForHelp) fputs(Usage, stdout);
    /* Standard output is buffered when it goes to a file or pipe; flushing after each line keeps
       results ahead of the error messages of later lines. */
    fflush(stdout);
    return flags;
}

/* Takes the flags of all lines combined. Rejection is tested first, so a run with both a refused
   statement and an Error value ends with 1. */
static int exitStatus(int flags) {
    if (flags & LineRejected) return 1;
    if (flags & LineGaveError) return 2;
    return 0;
}

static int runExpressions(Calculator *calculator, CommandLine commandLine) {
    int flags = 0;
    /* A line that asks to quit keeps the remaining expressions from running, but the flags
       gathered before it still decide the status. */
    for (size_t i = 0; i < commandLine.expressionCount && !(flags & LineAskedToQuit); ++i)
        flags |= runLine(calculator, commandLine.expressions[i], 1);
    return exitStatus(flags);
}

static int runInput(Calculator *calculator, int interactive, int quiet) {
    if (interactive && !quiet) fputs(Banner, stdout);
    /* The calculator is the context from which calculatorName supplies words for completion, so it
       must outlive input; main releases it only after this function has closed input. */
    LineInput *input = lineInputOpen(interactive, calculatorName, calculator);
    int flags = 0;
    const char *line;
    while (!(flags & LineAskedToQuit) && (line = lineInputRead(input)) != NULL) flags |= runLine(calculator, line, 0);
    /* At the end of input (Ctrl-D) the cursor is still on the prompt's line, so a line break is
       added. After a quit command the Enter key has already moved it. */
    if (interactive && !(flags & LineAskedToQuit)) putchar('\n');
    lineInputClose(input);
    return interactive ? 0 : exitStatus(flags);
}

int main(int argc, char **argv) {
    /* Set before the options are read, because -d and -m overwrite these defaults in place. */
    Calculator calculator = {{NULL, 0, 0}, {NULL, 0, 0}, DefaultMaximumDigits, 0};
    int markedCount = 0;
    char **marked = markExpressions(argc, argv, &markedCount);
    CommandLine commandLine = parseCommandLine(markedCount, marked, &calculator);
    int status = commandLine.expressionCount > 0
                     ? runExpressions(&calculator, commandLine)
                     : runInput(&calculator, isatty(STDIN_FILENO), commandLine.quiet);
    free(commandLine.expressions);
    /* The expressions point to the strings of argv, not into this array, but parseCommandLine
       reads the array itself, so it is kept until the options have been handled. */
    free(marked);
    calculatorRelease(&calculator);
    return status;
}
