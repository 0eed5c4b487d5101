#include "repl/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>

#include "support/interrupt.h"
#include "support/output.h"

// Line editing needs libedit's headers; the build defines KOVREL_LINE_EDITING when it has them.
#ifdef KOVREL_LINE_EDITING
#include "repl/edit_library.h"
#endif

namespace kovrel {

#ifdef KOVREL_LINE_EDITING

namespace {

constexpr int history_size = 1000;

// Continues a UTF-8 sequence: returns false when `byte` cannot follow.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// The line editor (libedit's own interface rather than its readline emulation, which would
// read ~/.editrc and complete file names on Tab).
struct LineReader::Editor {
    EditLine* line_editor = nullptr;
    History* history = nullptr;
    std::string prompt;
    bool interrupted = false;
    std::string previous_ctype;

    // Loaded by the constructor; usable() is false without it.
    static const EditLibrary& edit() { return *load_edit_library(); }

    Editor() {
        if (load_edit_library() == nullptr) return;
        // The editor works in wide characters; the terminal speaks UTF-8 like the language.
        if (const char* current = std::setlocale(LC_CTYPE, nullptr)) previous_ctype = current;
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");

        history = edit().history_init();
        line_editor = edit().init("kovrel", stdin, stdout, stderr);
        if (history == nullptr || line_editor == nullptr) return;
        HistEvent event;
        edit().history(history, &event, H_SETSIZE, history_size);
        edit().history(history, &event, H_SETUNIQUE, 1);

        edit().set(line_editor, EL_CLIENTDATA, static_cast<void*>(this));
        edit().set(line_editor, EL_EDITOR, "emacs");
        edit().set(line_editor, EL_PROMPT, &Editor::prompt_text);
        edit().set(line_editor, EL_HIST, edit().history, history);
        edit().set(line_editor, EL_GETCFN, &Editor::read_char);
        // Keys people expect from a shell prompt, beyond the emacs defaults.
        edit().set(line_editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
        edit().set(line_editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
        edit().set(line_editor, EL_BIND, "^R", "em-inc-search-prev", nullptr);
        edit().set(line_editor, EL_BIND, "^I", "ed-insert", nullptr);
        for (const char* home : {"\\e[H", "\\eOH", "\\e[1~", "\\e[7~"})
            edit().set(line_editor, EL_BIND, home, "ed-move-to-beg", nullptr);
        for (const char* end : {"\\e[F", "\\eOF", "\\e[4~", "\\e[8~"})
            edit().set(line_editor, EL_BIND, end, "ed-move-to-end", nullptr);
        edit().set(line_editor, EL_BIND, "\\e[3~", "ed-delete-next-char", nullptr);
        // The stock Ctrl-D binding writes "^D" before ending the input; the loop ends silently.
        // Added through the wide interface: the narrow one keeps wide copies of the name and
        // help text that el_end never frees.
        edit().wset(line_editor, EL_ADDFN, L"kovrel-delete-or-end", L"delete a character, or end input on an empty line",
                &Editor::delete_or_end);
        edit().set(line_editor, EL_BIND, "^D", "kovrel-delete-or-end", nullptr);
    }

    ~Editor() {
        if (line_editor) edit().end(line_editor);  // also gives the terminal its settings back
        if (history) edit().history_end(history);
        if (!previous_ctype.empty()) std::setlocale(LC_CTYPE, previous_ctype.c_str());
    }

    bool usable() const { return line_editor != nullptr && history != nullptr; }

    static Editor& of(EditLine* line_editor) {
        void* data = nullptr;
        edit().get(line_editor, EL_CLIENTDATA, &data);
        return *static_cast<Editor*>(data);
    }

    static char* prompt_text(EditLine* line_editor) { return of(line_editor).prompt.data(); }

    // Ctrl-D: end of input on an empty line, otherwise the character under the cursor goes
    // (at the end of a line there is none, which is refused).
    static unsigned char delete_or_end(EditLine* line_editor, int) {
        const LineInfoW* line = edit().wline(line_editor);
        if (line->buffer == line->lastchar) return CC_EOF;
        if (line->cursor == line->lastchar) return CC_ERROR;
        edit().cursor(line_editor, 1);
        edit().deletestr(line_editor, 1);
        return CC_REFRESH;
    }

    // Reads one character for the editor, byte by byte from descriptor 0 so that nothing is
    // read ahead of the line. Returns 1 with a character, 0 at end of input, -1 on failure or
    // interrupt. Bytes that do not form UTF-8 are dropped.
    static int read_char(EditLine* line_editor, wchar_t* out) {
        Editor& editor = of(line_editor);
        unsigned char sequence[4];
        int have = 0;
        int need = 1;
        for (;;) {
            if (!wait_for_stdin()) {
                editor.interrupted = true;
                return -1;
            }
            unsigned char byte = 0;
            ssize_t got = ::read(STDIN_FILENO, &byte, 1);
            if (got == 0) return 0;
            if (got < 0) {
                if (errno != EINTR) return -1;
                if (!interrupt_requested.load()) continue;
                editor.interrupted = true;
                return -1;
            }
            if (have > 0 && !is_continuation(byte)) have = 0;  // a broken sequence: restart
            if (have == 0) {
                if (byte < 0x80) {
                    *out = static_cast<wchar_t>(byte);
                    return 1;
                }
                if (byte >= 0xC2 && byte <= 0xDF) need = 2;
                else if (byte >= 0xE0 && byte <= 0xEF) need = 3;
                else if (byte >= 0xF0 && byte <= 0xF4) need = 4;
                else continue;
            }
            sequence[have++] = byte;
            if (have < need) continue;
            char32_t c = sequence[0] & (0xFF >> (need + 1));
            for (int i = 1; i < need; ++i) c = (c << 6) | (sequence[i] & 0x3F);
            have = 0;
            bool overlong = (need == 3 && c < 0x800) || (need == 4 && c < 0x10000);
            if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) continue;
            *out = static_cast<wchar_t>(c);
            return 1;
        }
    }

    LineStatus read_line(const std::string& text, std::string& line) {
        line.clear();
        prompt = text;
        interrupted = false;
        out_flush();
        int count = 0;
        const char* got = edit().gets(line_editor, &count);
        if (got != nullptr && count > 0) {
            line.assign(got, static_cast<std::size_t>(count));
            return LineStatus::Line;
        }
        if (interrupted || interrupt_requested.load()) return LineStatus::Interrupted;
        return LineStatus::End;
    }

    void remember(std::string_view text) {
        std::string entry(text);
        HistEvent event;
        edit().history(history, &event, H_ENTER, entry.c_str());
    }
};

#else

// Without libedit the loop always reads plainly.
struct LineReader::Editor {
    bool usable() const { return false; }
    LineStatus read_line(const std::string&, std::string&) { return LineStatus::End; }
    void remember(std::string_view) {}
};

#endif

LineReader::LineReader() {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        auto editor = std::make_unique<Editor>();
        if (editor->usable()) editor_ = std::move(editor);
    }
}

LineReader::~LineReader() = default;

LineStatus LineReader::read_line(const std::string& prompt, std::string& line) {
    if (editor_) return editor_->read_line(prompt, line);
    out_write(prompt);
    return read_stdin_line(line);  // flushes standard output before it blocks
}

void LineReader::remember(std::string_view line) {
    if (editor_) editor_->remember(line);
}

}  // namespace kovrel
