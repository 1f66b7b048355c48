#include "line_input.h"

#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include "records.h"

#ifdef ZCALC_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

static const char Prompt[] = "> ";

struct LineInput {
    int interactive;
    int editing;
    char *line;
    size_t capacity;
    char *historyPath; /* null: no history file */
};

int lineInputCanEdit(void) {
#ifdef ZCALC_HAVE_LIBEDIT
    return 1;
#else
    return 0;
#endif
}

static void *allocate(size_t size) {
    void *block = malloc(size);
    if (block == NULL) outOfMemory();
    return block;
}

#ifdef ZCALC_HAVE_LIBEDIT
static const char HistoryFileName[] = ".zcalc_history";
enum { HistoryLength = 1000 };

/* The user's home: $HOME, or the password database's entry when HOME is
 * unset or empty; null when neither knows one. */
static const char *homeDirectory(void) {
    const char *home = getenv("HOME");
    if (home != NULL && home[0] != 0) return home;
    const struct passwd *entry = getpwuid(getuid());
    if (entry != NULL && entry->pw_dir != NULL && entry->pw_dir[0] != 0) return entry->pw_dir;
    return NULL;
}

static char *historyPath(void) {
    const char *home = homeDirectory();
    if (home == NULL) return NULL;
    size_t length = strlen(home) + 1 + strlen(HistoryFileName) + 1;
    char *path = allocate(length);
    snprintf(path, length, "%s/%s", home, HistoryFileName);
    return path;
}

static int isBlank(const char *line) {
    for (; *line != 0; ++line)
        if (*line != ' ' && *line != '\t') return 0;
    return 1;
}

/* Keeps a line in the history (not a blank one, nor a repeat of the last)
 * and saves the history at once, so a session that is killed keeps it. */
static void remember(LineInput *input, const char *line) {
    if (isBlank(line)) return;
    HIST_ENTRY *last = history_length > 0 ? history_get(history_base + history_length - 1) : NULL;
    if (last != NULL && last->line != NULL && strcmp(last->line, line) == 0) return;
    add_history(line);
    if (input->historyPath != NULL) write_history(input->historyPath);
}

/* readline's completion interface is global, and so is what it completes. */
static CompletionWords completionWords;
static const void *completionContext;

/* The next word that starts with prefix; state 0 starts the search over. */
static char *completionCandidate(const char *prefix, int state) {
    static size_t index;
    if (state == 0) index = 0;
    const char *word;
    while ((word = completionWords(completionContext, index++)) != NULL)
        if (strncmp(word, prefix, strlen(prefix)) == 0) return strdup(word);
    return NULL;
}

/* Names break at operators and separators; a completed name gets no space
 * after it, so that '(' can follow a function's name. */
static void completeNames(CompletionWords words, const void *context) {
    completionWords = words;
    completionContext = context;
    rl_completion_entry_function = completionCandidate;
    rl_basic_word_break_characters = " \t+-*/%^!(),;=#";
    rl_completion_append_character = 0;
}

static const char *readEdited(LineInput *input) {
    free(input->line);
    input->line = readline(Prompt);
    input->capacity = 0;
    if (input->line != NULL) remember(input, input->line);
    return input->line;
}
#endif

static const char *readPlain(LineInput *input) {
    if (input->interactive) {
        fputs(Prompt, stdout);
        fflush(stdout);
    }
    ssize_t length = getline(&input->line, &input->capacity, stdin);
    if (length < 0) return NULL;
    while (length > 0 && (input->line[length - 1] == '\n' || input->line[length - 1] == '\r')) input->line[--length] = 0;
    return input->line;
}

LineInput *lineInputOpen(int interactive, CompletionWords words, const void *context) {
    LineInput *input = allocate(sizeof *input);
    memset(input, 0, sizeof *input);
    input->interactive = interactive;
    input->editing = interactive && lineInputCanEdit();
#ifdef ZCALC_HAVE_LIBEDIT
    if (input->editing) {
        input->historyPath = historyPath();
        using_history();
        stifle_history(HistoryLength);
        if (input->historyPath != NULL) read_history(input->historyPath);
        completeNames(words, context);
    }
#else
    (void)words;
    (void)context;
#endif
    return input;
}

static volatile sig_atomic_t interrupted;

static void noteInterrupt(int signalNumber) {
    (void)signalNumber;
    interrupted = 1;
}

static const char *readLine(LineInput *input) {
#ifdef ZCALC_HAVE_LIBEDIT
    if (input->editing) return readEdited(input);
#endif
    return readPlain(input);
}

/* Ctrl-C while a line is typed discards the line and asks again, as a shell
 * does. Only then: during a computation it ends zcalc, since the library
 * cannot be stopped midway. The handler leaves out SA_RESTART so that the
 * read in progress returns. */
const char *lineInputRead(LineInput *input) {
    if (!input->interactive) return readLine(input);
    struct sigaction action, previous;
    memset(&action, 0, sizeof action);
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    for (;;) {
        interrupted = 0;
        sigaction(SIGINT, &action, &previous);
        const char *line = readLine(input);
        sigaction(SIGINT, &previous, NULL);
        if (line != NULL || !interrupted) return line;
        clearerr(stdin);
        fputs("\n", stdout);
    }
}

void lineInputClose(LineInput *input) {
#ifdef ZCALC_HAVE_LIBEDIT
    if (input->editing) clear_history();
#endif
    free(input->line);
    free(input->historyPath);
    free(input);
}
