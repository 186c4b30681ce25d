#!/usr/bin/env python3
"""No pipeline whose reader may stop before its writer ends.

Under `set -o pipefail` a pipeline fails when any of its commands does. A
reader that stops before its writer has written everything (awk that exits
in a rule, head, grep -q, -m, -l or -L, sed's q, read, a loop that breaks)
leaves the writer to die of SIGPIPE when it writes again, and the pipeline
then fails with 141: whether it does depends on how much the writer has
still to say and on how busy the machine is, so such a line passes on one
machine and fails on another. This check reads the project's shell scripts
and the Makefile's recipes and names every such reader, in a file that sets
pipefail or that one of those sources. Read to the end instead (awk that
keeps its first match and prints it in END, grep -c, grep >/dev/null, sed -n
1p), or take the writer's output into a variable first and match that.

What is read: every file under the root named *.sh or *.bash, or whose first
line runs a shell, and the recipes of each Makefile and *.mk; not the build
trees (build/, build-*/, a folder with a CMakeCache.txt) or hidden folders
but .ci/. A script is read as the shell reads it: comments, quotes and here
documents are no code, while a command substitution (also in double quotes),
a process substitution and the script given to `bash -c` or `sh -c` are.
A reader is any command of a pipeline but its first (the last one or one in
the middle).

    python3 scripts/check_pipes.py [--root DIR]

Prints each reader as FILE:LINE: COMMAND: WHY, and exits 1 when there is one.
"""
import argparse
import os
import re
import sys

SHEBANG = re.compile(rb"^#![^\n]*\b(?:ba|da|k|z)?sh\b")
MAKEFILES = re.compile(r"^(?:GNUmakefile|[Mm]akefile|.*\.mk)$")
SCRIPTS = re.compile(r"\.(?:sh|bash)$")


class Source:
    """A program's text and, for each of its characters, its offset in the
    file it was read from (a recipe or a `bash -c` string is not the file's
    text as it stands)."""

    def __init__(self, text, origin):
        self.text = text
        self.origin = origin

    def at(self, i):
        if not self.origin:
            return 0
        return self.origin[min(i, len(self.origin) - 1)]


class Token:
    def __init__(self, src, kind, text, start, end):
        self.src = src  # the Source its offsets are in
        self.kind = kind  # "word", "op", "arith"
        self.text = text  # an operator's text; a word's raw text
        self.start = start
        self.end = end
        self.value = ""  # a word without its quotes, as the command sees it
        self.value_origin = []
        self.subs = []  # the programs inside: command and process substitutions
        self.fd = False  # a redirection's number or {name} before its operator

    def plain(self, *words):
        """Whether this is an unquoted word among words (a reserved word)."""
        return self.kind == "word" and self.text in words


OPERATORS = ("<<<", ";;&", "&>>", "<<-", "||", "|&", "&&", ";;", ";&", "<<", ">>", "<&", ">&", "<>", ">|", "&>",
             "|", "&", ";", "(", ")", "<", ">", "\n")
REDIRECTIONS = {"<<<", "&>>", "<<-", "<<", ">>", "<&", ">&", "<>", ">|", "&>", "<", ">"}
METACHARS = " \t\n|&;()<>"
ARRAY_ASSIGNMENT = re.compile(r"^[A-Za-z_]\w*(?:\[[^\]]*\])?\+?=$")
FD_WORD = re.compile(r"^(?:[0-9]+|\{[A-Za-z_]\w*\})$")


class Lexer:
    """Splits a program into words and operators (see Token), as the shell
    does, closely enough to find its pipelines."""

    def __init__(self, src):
        self.src = src
        self.s = src.text
        self.heredocs = []  # (delimiter, strip tabs) waiting for the next line

    def lex(self, i, closing=False):
        """Tokens from i up to the end of the text, or, with closing, up to
        the ")" that closes a command substitution; and the offset after."""
        s, n = self.s, len(self.s)
        tokens = []
        depth = 0  # "(" opened inside
        cases = 0  # case commands open inside (their patterns close with ")")
        at_word_start = True
        while i < n:
            c = s[i]
            if c in " \t":
                i += 1
                at_word_start = True
                continue
            if c == "\\" and i + 1 < n and s[i + 1] == "\n":
                i += 2
                continue
            if c == "#" and at_word_start:
                while i < n and s[i] != "\n":
                    i += 1
                continue
            if c == "(" and s.startswith("((", i) and (not tokens or tokens[-1].kind == "op"
                                                      or tokens[-1].plain("for", "while", "until", "if", "do",
                                                                          "then", "else", "elif", "!", "{")):
                end = self.arith_end(i + 2)
                tokens.append(Token(self.src, "arith", s[i:end], i, end))
                i = end
                at_word_start = True
                continue
            if c in "<>" and i + 1 < n and s[i + 1] == "(":
                tok, i = self.word(i)
                tokens.append(tok)
                at_word_start = False
                continue
            op = next((o for o in OPERATORS if s.startswith(o, i)), None)
            if op is not None:
                if op == ")":
                    if depth > 0:
                        depth -= 1
                    elif cases == 0 and closing:
                        return tokens, i + 1
                elif op == "(":
                    depth += 1
                if tokens and tokens[-1].kind == "word" and op in REDIRECTIONS and FD_WORD.match(tokens[-1].text) \
                        and tokens[-1].end == i:
                    tokens[-1].fd = True
                tokens.append(Token(self.src, "op", op, i, i + len(op)))
                i += len(op)
                at_word_start = True
                if op in ("<<", "<<-"):
                    i = self.heredoc_delimiter(i, op == "<<-")
                elif op == "\n" and self.heredocs:
                    i = self.skip_heredocs(i)
                continue
            tok, i = self.word(i)
            if tok.text == "case":
                cases += 1
            elif tok.text == "esac" and cases > 0:
                cases -= 1
            tokens.append(tok)
            at_word_start = False
        return tokens, i

    def arith_end(self, i):
        """The offset after the "))" that closes an arithmetic (( at i-2)."""
        s, depth = self.s, 0
        while i < len(s):
            if s[i] == "(":
                depth += 1
            elif s[i] == ")":
                if depth == 0 and s.startswith("))", i):
                    return i + 2
                depth = max(0, depth - 1)
            i += 1
        return i

    def heredoc_delimiter(self, i, strip):
        s = self.s
        while i < len(s) and s[i] in " \t":
            i += 1
        tok, end = self.word(i)
        if tok.text:
            self.heredocs.append((tok.value, strip))
        return i  # the delimiter is still lexed as the operator's word

    def skip_heredocs(self, i):
        """Past the bodies of the here documents begun on the line before i."""
        s = self.s
        for delimiter, strip in self.heredocs:
            while i < len(s):
                eol = s.find("\n", i)
                eol = len(s) if eol < 0 else eol
                line = s[i:eol]
                i = eol + 1
                if (line.lstrip("\t") if strip else line) == delimiter:
                    break
        self.heredocs = []
        return min(i, len(s))

    def word(self, i):
        """One word from i: its raw text, its value and the programs inside."""
        s, n = self.s, len(self.s)
        tok = Token(self.src, "word", "", i, i)
        val, org = [], []

        def keep(text, start):
            for k, ch in enumerate(text):
                val.append(ch)
                org.append(self.src.at(start + k))

        while i < n:
            c = s[i]
            if c in "<>" and i + 1 < n and s[i + 1] == "(":
                body, end = self.lex(i + 2, closing=True)
                tok.subs.append(body)
                keep(s[i:end], i)
                i = end
                continue
            if c in METACHARS:
                if c == "(" and val and ("".join(val)[-1] in "@!+*?" or ARRAY_ASSIGNMENT.match("".join(val))):
                    # An extended pattern or an array's words.
                    body, end = self.lex(i + 1, closing=True)
                    tok.subs.append(body)
                    keep(s[i:end], i)
                    i = end
                    continue
                break
            if c == "\\":
                if i + 1 < n and s[i + 1] == "\n":
                    i += 2
                    continue
                if i + 1 < n:
                    keep(s[i + 1], i + 1)
                i += 2
                continue
            if c == "'":
                end = s.find("'", i + 1)
                end = n if end < 0 else end
                keep(s[i + 1:end], i + 1)
                i = end + 1
                continue
            if c == "$" and i + 1 < n and s[i + 1] == "'":
                j = i + 2
                while j < n and s[j] != "'":
                    j += 2 if s[j] == "\\" else 1
                keep(s[i + 2:min(j, n)], i + 2)
                i = j + 1
                continue
            if c == '"' or (c == "$" and i + 1 < n and s[i + 1] == '"'):
                i = self.double_quoted(i + (2 if c == "$" else 1), tok, keep)
                continue
            if c == "$" or c == "`":
                i = self.expansion(i, tok, keep)
                continue
            keep(c, i)
            i += 1
        tok.text = s[tok.start:i]
        tok.end = i
        tok.value = "".join(val)
        tok.value_origin = org
        return tok, i

    def double_quoted(self, i, tok, keep):
        """Past a double-quoted string whose text begins at i."""
        s, n = self.s, len(self.s)
        while i < n and s[i] != '"':
            c = s[i]
            if c == "\\" and i + 1 < n:
                if s[i + 1] in '$`"\\':
                    keep(s[i + 1], i + 1)
                elif s[i + 1] != "\n":
                    keep(s[i:i + 2], i)
                i += 2
                continue
            if c == "$" or c == "`":
                i = self.expansion(i, tok, keep)
                continue
            keep(c, i)
            i += 1
        return i + 1

    def expansion(self, i, tok, keep):
        """Past the expansion at i ($(...), `...`, $((...)), ${...} or $x);
        the programs of a substitution go into tok.subs."""
        s, n = self.s, len(self.s)
        start = i
        if s.startswith("$((", i):
            i = self.arith_end(i + 3)
        elif s.startswith("$(", i):
            body, i = self.lex(i + 2, closing=True)
            tok.subs.append(body)
        elif s[i] == "`":
            j = i + 1
            text, origin = [], []
            while j < n and s[j] != "`":
                if s[j] == "\\" and j + 1 < n and s[j + 1] in "`$\\":
                    j += 1
                text.append(s[j])
                origin.append(self.src.at(j))
                j += 1
            inner = Lexer(Source("".join(text), origin))
            tok.subs.append(inner.lex(0)[0])
            i = j + 1
        elif s.startswith("${", i):
            i += 2
            depth = 1
            while i < n and depth:
                if s[i] == "\\":
                    i += 2
                    continue
                if s.startswith("$(", i) or s[i] == "`" or s.startswith("${", i):
                    i = self.expansion(i, tok, lambda *_: None)
                    continue
                if s[i] == '"':
                    i = self.double_quoted(i + 1, tok, lambda *_: None)
                    continue
                if s[i] == "{":
                    depth += 1
                elif s[i] == "}":
                    depth -= 1
                i += 1
        else:
            i += 1
            if i < n and (s[i].isalnum() or s[i] == "_"):
                while i < n and (s[i].isalnum() or s[i] == "_"):
                    i += 1
            elif i < n and s[i] in "@*#?-$!0123456789":
                i += 1
        keep(s[start:i], start)
        return i


# Nodes of a parsed program.
class Simple:
    def __init__(self, words):
        self.words = words  # the command's words: no assignment before it, no redirection


class Compound:
    def __init__(self, kind, lists):
        self.kind = kind  # group, subshell, if, while, until, for, case, function, other
        self.lists = lists  # [[Pipeline]]: the conditions and bodies, in order
        self.first = None  # its first token
        self.last = None  # and its last


class Pipeline:
    def __init__(self, commands, ops):
        self.commands = commands
        self.ops = ops  # the "|" or "|&" before each command but the first


class Parser:
    """The shell's grammar, as far as it says where a pipeline's commands
    begin and end. Every word's programs (substitutions) are kept in
    self.programs, parsed on their own."""

    def __init__(self, tokens):
        self.t = tokens
        self.p = 0
        self.programs = []

    def peek(self):
        return self.t[self.p] if self.p < len(self.t) else None

    def take(self):
        tok = self.peek()
        self.p += 1
        if tok is not None and tok.kind == "word":
            self.programs.extend(tok.subs)
        return tok

    def op(self, *ops):
        tok = self.peek()
        return tok is not None and tok.kind == "op" and tok.text in ops

    def reserved(self, *words):
        tok = self.peek()
        return tok is not None and tok.plain(*words)

    def skip_newlines(self):
        while self.op("\n"):
            self.p += 1

    def program(self):
        items = []
        while self.p < len(self.t):
            items += self.list(())
            if self.p < len(self.t):
                self.take()  # what no rule reads (a stray closing word)
        return items

    def list(self, stops):
        items = []
        while True:
            while self.op("\n", ";", "&"):
                self.p += 1
            tok = self.peek()
            if tok is None or self.op(")", ";;", ";&", ";;&") or (tok.kind == "word" and tok.plain(*stops)):
                return items
            before = self.p
            items.append(self.pipeline())
            if self.op("&&", "||"):
                self.p += 1
                self.skip_newlines()
            elif self.p == before:
                self.take()

    def pipeline(self):
        while self.reserved("!", "time"):
            self.take()
            while self.reserved("-p"):
                self.take()
        commands, ops = [self.command()], []
        while self.op("|", "|&"):
            ops.append(self.take())
            self.skip_newlines()
            commands.append(self.command())
        return Pipeline(commands, ops)

    def expect(self, word):
        if self.reserved(word):
            self.take()

    def command(self):
        tok = self.peek()
        node = None
        if tok is None:
            return Simple([])
        if tok.kind == "arith":
            self.take()
            node = Compound("other", [])
        elif tok.kind == "op" and tok.text == "(":
            self.take()
            body = self.list(())
            if self.op(")"):
                self.take()
            node = Compound("subshell", [body])
        elif tok.kind == "word" and not tok.subs:
            w = tok.text
            if w == "{":
                self.take()
                body = self.list(("}",))
                self.expect("}")
                node = Compound("group", [body])
            elif w == "if":
                self.take()
                lists = [self.list(("then",))]
                self.expect("then")
                lists.append(self.list(("elif", "else", "fi")))
                while self.reserved("elif", "else"):
                    if self.take().text == "elif":
                        lists.append(self.list(("then",)))
                        self.expect("then")
                    lists.append(self.list(("elif", "else", "fi")))
                self.expect("fi")
                node = Compound("if", lists)
            elif w in ("while", "until"):
                self.take()
                cond = self.list(("do",))
                self.expect("do")
                body = self.list(("done",))
                self.expect("done")
                node = Compound(w, [cond, body])
            elif w in ("for", "select"):
                self.take()
                while self.peek() is not None and not self.reserved("do") and not self.op("\n", ";", "&&", "||"):
                    self.take()
                while self.op("\n", ";"):
                    self.p += 1
                self.expect("do")
                body = self.list(("done",))
                self.expect("done")
                node = Compound("for", [body])
            elif w == "case":
                self.take()
                self.take()  # the word
                self.skip_newlines()
                self.expect("in")
                lists = []
                while True:
                    while self.op("\n", ";;", ";&", ";;&"):
                        self.p += 1
                    if self.peek() is None or self.reserved("esac"):
                        break
                    if self.op("("):
                        self.p += 1
                    while self.peek() is not None and not self.op(")"):
                        self.take()  # the patterns and the "|" between them
                    if self.op(")"):
                        self.p += 1
                    lists.append(self.list(("esac",)))
                self.expect("esac")
                node = Compound("case", lists)
            elif w == "[[":
                while self.peek() is not None and not self.reserved("]]"):
                    self.take()
                self.take()
                node = Compound("other", [])
            elif w == "function":
                self.take()
                self.take()
                if self.op("("):
                    self.p += 1
                    if self.op(")"):
                        self.p += 1
                self.skip_newlines()
                node = Compound("function", [[Pipeline([self.command()], [])]])
            elif self.p + 2 < len(self.t) and \
                    self.t[self.p + 1].kind == "op" and self.t[self.p + 1].text == "(" and \
                    self.t[self.p + 2].kind == "op" and self.t[self.p + 2].text == ")":
                self.p += 3
                self.skip_newlines()
                node = Compound("function", [[Pipeline([self.command()], [])]])
        if node is not None:
            node.first = tok
            node.last = self.t[self.p - 1]
            self.redirections()
            return node
        words = []
        assigning = True
        while True:
            tok = self.peek()
            if tok is None:
                break
            if tok.kind == "word":
                self.take()
                if tok.fd:
                    continue
                if assigning and re.match(r"^[A-Za-z_]\w*(?:\[[^\]]*\])?\+?=", tok.text):
                    continue
                assigning = False
                words.append(tok)
            elif tok.kind == "op" and tok.text in REDIRECTIONS:
                self.take()
                if self.peek() is not None and self.peek().kind == "word":
                    self.take()
            else:
                break
        return Simple(words)

    def redirections(self):
        while True:
            tok = self.peek()
            if tok is not None and tok.kind == "word" and tok.fd:
                self.take()
            elif self.op(*REDIRECTIONS):
                self.take()
                if self.peek() is not None and self.peek().kind == "word":
                    self.take()
            else:
                return


def parse(tokens):
    """The program's pipelines, and the programs inside its words."""
    parser = Parser(tokens)
    items = parser.program()
    return items, parser.programs


# Commands that run the rest of their words as a command.
WRAPPERS = {"command": set(), "builtin": set(), "exec": {"-a"}, "nohup": set(), "setsid": set(),
            "env": {"-u", "--unset", "-C", "--chdir", "-S", "--split-string"}, "nice": {"-n", "--adjustment"},
            "stdbuf": {"-i", "-o", "-e"}, "timeout": {"-s", "--signal", "-k", "--kill-after"},
            "taskset": set()}


def command_words(words):
    """The words of the command a simple command runs: past its wrappers."""
    words = [w.value for w in words]
    k = 0
    while k < len(words) and os.path.basename(words[k]) in WRAPPERS:
        name = os.path.basename(words[k])
        takes = WRAPPERS[name]
        k += 1
        while k < len(words):
            w = words[k]
            if w == "--":
                k += 1
                break
            if w.startswith("-") and len(w) > 1:
                k += 2 if w in takes else 1
            elif name == "env" and re.match(r"^[A-Za-z_]\w*=", w):
                k += 1
            else:
                break
        if name == "timeout" or (name == "taskset" and k < len(words) and not words[k].startswith("-")):
            k += 1  # the duration; taskset's mask
    return words[k:]


GREP_STOPS = set("qlL")
GREP_ARGUMENT = set("efABCmdD")
GREP_LONG_ARGUMENT = {"--regexp", "--file", "--after-context", "--before-context", "--context", "--devices",
                      "--directories", "--label", "--binary-files", "--include", "--exclude", "--exclude-dir",
                      "--group-separator"}


def wants_argument(option):
    """Whether grep's option word (a cluster of letters, or a long option)
    takes the next word as its argument."""
    if option.startswith("--"):
        return option in GREP_LONG_ARGUMENT
    for k, ch in enumerate(option[1:], 1):
        if ch in GREP_ARGUMENT:
            return k == len(option) - 1
    return False


def grep_stops(args):
    for k, a in enumerate(args):
        if a == "--":
            return None
        if k > 0 and args[k - 1].startswith("-") and wants_argument(args[k - 1]):
            continue  # an option's argument ("grep -e -q")
        if a.startswith("--"):
            if a in ("--quiet", "--silent", "--files-with-matches", "--files-without-match"):
                return "grep %s stops at its first match" % a
            if a.startswith("--max-count"):
                return "grep --max-count stops after that many matches"
            continue
        if a.startswith("-") and len(a) > 1:
            for ch in a[1:]:
                if ch in GREP_STOPS:
                    return "grep -%s stops at its first match" % ch
                if ch == "m":
                    return "grep -m stops after that many matches"
                if ch in GREP_ARGUMENT:
                    break
    return None


def sed_scripts(args):
    scripts, k, given = [], 0, False
    while k < len(args):
        a = args[k]
        if a in ("-e", "--expression"):
            scripts.append(args[k + 1] if k + 1 < len(args) else "")
            given = True
            k += 2
            continue
        if a.startswith("--expression="):
            scripts.append(a.split("=", 1)[1])
            given = True
        elif a.startswith("-e") and not a.startswith("--"):
            scripts.append(a[2:])
            given = True
        elif a in ("-f", "--file", "-l", "--line-length"):
            given = given or a in ("-f", "--file")
            k += 2
            continue
        elif a.startswith("-") and len(a) > 1:
            pass
        elif not given:
            scripts.append(a)
            given = True
        k += 1
    return scripts


def sed_quits(script):
    """Whether a sed script holds a q or Q command."""
    s, i, n = script, 0, len(script)

    def address(i):
        if i < n and s[i] == "/" or (i < n and s[i] == "\\" and i + 1 < n):
            delim = s[i] if s[i] == "/" else s[i + 1]
            i += 1 if s[i] == "/" else 2
            while i < n and s[i] != delim:
                i += 2 if s[i] == "\\" else 1
            i += 1
            while i < n and s[i] in "IM":
                i += 1
        elif i < n and s[i] == "$":
            i += 1
        else:
            while i < n and (s[i].isdigit() or s[i] in "~+"):
                i += 1
        return i

    while i < n:
        while i < n and s[i] in " \t\n;{}":
            i += 1
        if i >= n:
            break
        i = address(i)
        if i < n and s[i] == ",":
            i = address(i + 1)
        while i < n and s[i] in " \t!":
            i += 1
        if i >= n:
            break
        c = s[i]
        if c in "qQ":
            return True
        if c == "#" or c in "aicrRwWe":
            eol = s.find("\n", i)
            i = n if eol < 0 else eol
            continue
        if c in "btTvL:":
            while i < n and s[i] not in ";\n}":
                i += 1
            continue
        if c in "sy" and i + 1 < n:
            delim = s[i + 1]
            i += 2
            for _ in range(2):
                while i < n and s[i] != delim:
                    i += 2 if s[i] == "\\" else 1
                i += 1
            while i < n and s[i] not in ";\n}":
                i += 1
            continue
        i += 1
    return False


AWK_TOKEN = re.compile(r'"(?:\\.|[^"\\\n])*"?|#[^\n]*|[A-Za-z_]\w*|[0-9][0-9.]*|\S')


def awk_program(args):
    k = 0
    while k < len(args):
        a = args[k]
        if a in ("-f", "--file"):
            return None
        if a in ("-v", "-F", "--assign", "--field-separator"):
            k += 2
            continue
        if a == "--":
            k += 1
            break
        if a.startswith("-") and len(a) > 1:
            k += 1
            continue
        break
    return args[k] if k < len(args) else None


def awk_stops(program):
    """Whether an awk program may end before its input does: an exit (or a
    nextfile) anywhere but in an END rule."""
    tokens, last = [], None
    i = 0
    while i < len(program):
        if program[i] == "/" and (last is None or last in "{}(,;!&|=~<>?:+-*%^" or last in ("print", "printf",
                                                                                          "return", "in")):
            j = i + 1
            while j < len(program) and program[j] not in "/\n":
                j += 2 if program[j] == "\\" else 1
            i = j + 1
            last = "regex"
            continue
        m = AWK_TOKEN.match(program, i)
        if not m:
            i += 1
            continue
        tok = m.group(0)
        i = m.end()
        if tok.startswith("#"):
            continue
        if tok.startswith('"'):
            last = "string"
            continue
        tokens.append(tok)
        last = tok
    depth, pattern, in_end = 0, [], False
    for tok in tokens:
        if depth == 0:
            if tok == "{":
                in_end = pattern == ["END"]
                depth = 1
                pattern = []
            elif tok == "}":
                pass
            else:
                pattern.append(tok)
                if tok in (";", "\n"):
                    pattern = []
            continue
        if tok == "{":
            depth += 1
        elif tok == "}":
            depth -= 1
        elif tok in ("exit", "nextfile") and not in_end:
            return True
    return False


def stops_early(node, direct=True):
    """Why node, reading a pipe, may stop before its writer ends; None when
    it reads to the end. A command that reads nothing stops early where it
    is the reader itself (direct), not where it is one command of a loop's
    or a group's."""
    if isinstance(node, Simple):
        words = command_words(node.words)
        if not words:
            return None
        name, args = os.path.basename(words[0]), words[1:]
        if name == "head":
            return "head stops after the lines it prints"
        if name in ("grep", "egrep", "fgrep", "zgrep", "rg"):
            return grep_stops(args)
        if name == "sed":
            return "sed quits before the end" if any(sed_quits(x) for x in sed_scripts(args)) else None
        if name in ("awk", "gawk", "mawk", "nawk", "busybox awk"):
            program = awk_program(args)
            return "awk exits in a rule before the end" if program is not None and awk_stops(program) else None
        if name == "read":
            return "read takes one line"
        if direct and name in ("true", ":", "false"):
            return "%s reads nothing" % name
        return None
    if node.kind in ("while", "until"):
        if ends_loop(node.lists[1]):
            return "the loop may end before its input does (break, exit or return)"
        cond = [p for p in node.lists[0]
                if not (isinstance(p.commands[0], Simple) and command_words(p.commands[0].words)[:1] == ["read"])]
        return first_readers_stop(cond) or first_readers_stop(node.lists[1])
    if node.kind in ("group", "subshell", "if", "case", "for"):
        return first_readers_stop([p for lst in node.lists for p in lst])
    return None


def first_readers_stop(pipelines):
    """Why a command that reads the input of a list (each pipeline's first)
    may stop early."""
    for p in pipelines:
        why = stops_early(p.commands[0], False)
        if why:
            return why
    return None


def ends_loop(pipelines):
    for p in pipelines:
        for c in p.commands:
            if isinstance(c, Simple):
                words = command_words(c.words)
                if words and words[0] in ("break", "exit", "return"):
                    return True
            elif c.kind not in ("function",) and any(ends_loop(lst) for lst in c.lists):
                return True
    return False


def walk(items, found):
    """Every reader that may stop early, in items and the lists below them,
    as (node, why)."""
    for p in items:
        for c in p.commands[1:]:
            why = stops_early(c)
            if why:
                found.append((c, why))
        for c in p.commands:
            if isinstance(c, Compound):
                for lst in c.lists:
                    walk(lst, found)


def simple_commands(items):
    for p in items:
        for c in p.commands:
            if isinstance(c, Simple):
                yield c
            else:
                for lst in c.lists:
                    yield from simple_commands(lst)


SHELLS = ("bash", "sh", "dash")


def shell_script(words):
    """The word of a script a shell runs (`bash -c SCRIPT`, also behind a
    command that runs the shell: setsid, unshare, setpriv), or None."""
    values = [w.value for w in words]
    for j, v in enumerate(values):
        if os.path.basename(v) in SHELLS:
            for k in range(j + 1, len(values) - 1):
                if re.match(r"^-[A-Za-z]*c$", values[k]):
                    return words[k + 1]
                if not values[k].startswith("-"):
                    break
            return None
    return None


def read_program(src):
    """A program's readers that may stop early, as (node, why), the programs
    inside it (its substitutions and the scripts given to `bash -c`)
    included; whether it sets pipefail; and the names of the files it
    sources."""
    found, pipefail, sourced = [], False, []
    todo = [Lexer(src).lex(0)[0]]
    while todo:
        items, inner = parse(todo.pop())
        todo += inner
        walk(items, found)
        for c in simple_commands(items):
            words = command_words(c.words)
            for k, w in enumerate(words[:-1]):
                if words[k + 1] == "pipefail" and re.match(r"^-[A-Za-z]*o$", w):
                    pipefail = True
            if words and words[0] in (".", "source") and len(words) > 1:
                sourced.append(os.path.basename(words[1]))
            script = shell_script(c.words)
            if script is not None:
                todo.append(Lexer(Source(script.value, script.value_origin)).lex(0)[0])
    return found, pipefail, sourced


def makefile_recipes(text):
    """The recipes of a Makefile, each logical line a program of its own,
    as the shell gets it: make's references in it stand as one word, "$$" as
    "$", the continuation lines without their leading tab."""
    programs = []
    lines = text.split("\n")
    offsets, at = [], 0
    for line in lines:
        offsets.append(at)
        at += len(line) + 1
    k = 0
    while k < len(lines):
        if not lines[k].startswith("\t"):
            k += 1
            continue
        chars, origin = [], []
        first = True
        while k < len(lines):
            line, base = lines[k], offsets[k]
            start = 1 if line.startswith("\t") else 0
            if first:
                while start < len(line) and line[start] in " \t@+-":
                    start += 1
            first = False
            for j in range(start, len(line)):
                chars.append(line[j])
                origin.append(base + j)
            k += 1
            if not line.endswith("\\"):
                break
            chars.append("\n")
            origin.append(base + len(line))
        programs.append(make_references(chars, origin))
    return programs


def make_references(chars, origin):
    text = "".join(chars)
    out, org = [], []
    i = 0
    while i < len(text):
        if text[i] == "$" and i + 1 < len(text):
            nxt = text[i + 1]
            if nxt == "$":
                out.append("$")
                org.append(origin[i])
                i += 2
                continue
            if nxt in "({":
                close = ")" if nxt == "(" else "}"
                depth, j = 0, i + 1
                while j < len(text):
                    if text[j] == nxt:
                        depth += 1
                    elif text[j] == close:
                        depth -= 1
                        if depth == 0:
                            break
                    j += 1
                end = j + 1
            else:
                end = i + 2
            out.append("_")
            org.append(origin[i])
            i = end
            continue
        out.append(text[i])
        org.append(origin[i])
        i += 1
    return Source("".join(out), org)


def files(root):
    """The shell scripts and Makefiles under root, as (path, kind)."""
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames
                             if (not d.startswith(".") or d == ".ci") and d != "build" and not d.startswith("build-")
                             and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt")))
        for f in sorted(filenames):
            path = os.path.join(dirpath, f)
            rel = os.path.relpath(path, root)
            if MAKEFILES.match(f):
                yield rel, "make"
            elif SCRIPTS.search(f):
                yield rel, "shell"
            elif os.path.isfile(path) and not os.path.islink(path):
                try:
                    with open(path, "rb") as fh:
                        head = fh.read(128)
                except OSError:
                    continue
                if SHEBANG.match(head):
                    yield rel, "shell"


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def place(node, text):
    """Where a reader begins in the file, and its words as the file has
    them (a compound command's on its first line), on one line, cut short;
    None for a command with no word."""
    if isinstance(node, Simple):
        if not node.words:
            return None
        first, last = node.words[0], node.words[-1]
    else:
        first, last = node.first, node.last
    start = first.src.at(first.start)
    end = last.src.at(max(last.end - 1, last.start)) + 1
    eol = text.find("\n", start)
    if 0 <= eol < end:
        end = eol
    said = " ".join(text[start:end].split())
    return start, said if len(said) <= 72 else said[:69] + "..."


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--root", default=os.path.dirname(here))
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    read = {}
    for path, kind in files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        if kind == "make":
            sources = makefile_recipes(text)
        else:
            sources = [Source(text, list(range(len(text))))]
        found, pipefail, sourced = [], False, []
        for src in sources:
            f, p, s = read_program(src)
            found += f
            pipefail = pipefail or p
            sourced += s
        if kind == "make" and re.search(r"(?m)^\s*\.SHELLFLAGS\b.*\bpipefail\b", text):
            pipefail = True
        read[path] = (text, found, pipefail, sourced)

    # A file sourced by one that sets pipefail runs under it too.
    checked = {p for p, r in read.items() if r[2]}
    todo = list(checked)
    while todo:
        for name in read[todo.pop()][3]:
            for p in read:
                if os.path.basename(p) == name and p not in checked:
                    checked.add(p)
                    todo.append(p)

    offences = []
    for path in sorted(checked):
        text, found, _, _ = read[path]
        seen = set()
        for node, why in found:
            where = place(node, text)
            if where is None:
                continue
            line, said = line_of(text, where[0]), where[1]
            if (line, said) in seen:
                continue
            seen.add((line, said))
            offences.append((path, line, "%s:%d: %s: %s" % (path, line, said, why)))
    offences.sort()
    for _, _, o in offences:
        print(o)
    sys.stdout.flush()
    if offences:
        print("check-pipes: %d reader(s) that may stop before the writer ends, under pipefail: the pipeline "
              "then fails by SIGPIPE (141) whenever the writer has more to say; read to the end, or take the "
              "writer's output into a variable first" % len(offences), file=sys.stderr)
        return 1
    print("check-pipes: %d files under pipefail, no reader that may stop before its writer ends" % len(checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
