#define NCURSES_WIDECHAR 1
#include "platform/terminal/ncurses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal/cp437_glyphs.h"
#include "platform/process/ending_signals.h"
#include "platform/terminal/screen_attributes.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/utf8_text.h"
#include "platform/process/write_fully.h"

namespace platform {
namespace {

// A key read waits this long at most, then lets the console look at a pending
// break (a signal that came just before the wait began would otherwise only be
// seen after the next key).
constexpr int KEY_WAIT_MS = 250;
// After ESC, the rest of a key's sequence arrives within this time.
constexpr int ESCAPE_SEQUENCE_MS = 25;
// A terminal that reports input ready this many times without a key is closed.
constexpr int EMPTY_READS_AT_END = 3;

// The glyphs are written as UTF-8 whatever locale the program was started in.
void use_utf8_characters() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool is_blank(SCREEN_CELL cell) {
    const bool no_mark = cell.character == ' ' || cell.character == 0x00 || cell.character == 0xFF;
    return no_mark && (cell.attribute & 0x70) == 0;
}

class NcursesTerminal final : public Terminal {
public:
    explicit NcursesTerminal(SCREEN* screen);
    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    void show(const SCREEN_IMAGE& screen) override;
    void put_character(uint8_t) override {}
    void put_line_end() override {}
    int read_key() override;
    TYPED_TEXT typed_text() override { return typed_text_; }
    void discard_typeahead() override { flushinp(); }
    void bell() override { beep(); }
    bool is_full_screen() const override { return true; }
    void write_out() override;

private:
    void draw_cell(int row, int column, SCREEN_CELL cell);
    void put_on_view();
    void show_size_line();
    void redraw_after_resize();
    std::string screen_as_lines() const;
    int key_from(int kind, wint_t key);
    int key_after_escape();
    std::string cursor_below_output() const;

    SCREEN* screen_;
    WINDOW* pad_;
    ScreenAttributes attributes_;
    SCREEN_IMAGE shown_{};
    bool shown_once_ = false;
    SCREEN_IMAGE held_{};  // the screen given last, drawn at write_out
    bool held_back_ = false;
    int empty_reads_ = 0;
    TYPED_TEXT typed_text_{};
    bool size_line_shown_ = false;  // the window is too small for the screen
};

ScreenAttributes attributes_of_terminal() {
    if (!has_colors() || start_color() == ERR) return ScreenAttributes(0, 0, nullptr);
    use_default_colors();
    return ScreenAttributes(COLORS, std::min(COLOR_PAIRS, 0x7FFF), [](int pair, int foreground, int background) {
        return init_pair(short(pair), short(foreground), short(background)) == OK;
    });
}

NcursesTerminal::NcursesTerminal(SCREEN* screen)
    : screen_(screen),
      pad_(newpad(SCREEN_ROWS + 1, SCREEN_COLUMNS)),  // a spare row: the last cell can be written
      attributes_(attributes_of_terminal()) {
    cbreak();  // keeps ISIG: Ctrl-C raises SIGINT
    noecho();
    keypad(pad_, TRUE);
    set_escdelay(50);

    // Ctrl-Z must arrive as the character 1Ah, and Ctrl-S must not stop the output.
    struct termios modes {};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        modes.c_iflag &= ~tcflag_t(IXON);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    def_prog_mode();

    // ncurses switches to the alternate screen where the terminal has one;
    // switch straight back, so that everything is drawn on the terminal's own
    // screen and stays there after the end.
    wnoutrefresh(stdscr);
    doupdate();
    const std::string leave_alternate = terminfo_string("rmcup");
    write_fully(STDOUT_FILENO, leave_alternate.data(), leave_alternate.size());
    clearok(curscr, TRUE);

    const std::string reset = terminfo_string("sgr0") + terminfo_string("op") + terminfo_string("rmkx") + terminfo_string("cnorm") + "\r\n";
    set_crash_reset_text(STDOUT_FILENO, reset.data(), int(reset.size()));
}

NcursesTerminal::~NcursesTerminal() {
    write_out();  // the last screen: a report, "^C"
    const std::string place = size_line_shown_ ? "\r\n" + screen_as_lines() : cursor_below_output();
    endwin();
    // endwin leaves the cursor on the terminal's last row: the shell's prompt
    // comes under the last line written instead. A window too small for the
    // screen gets the last screen's lines, so that its last words are seen.
    write_fully(STDOUT_FILENO, place.data(), place.size());
    set_crash_reset_text(-1, "", 0);
    delwin(pad_);
    delscreen(screen_);
    give_back_terminal_modes();
}

void NcursesTerminal::draw_cell(int row, int column, SCREEN_CELL cell) {
    const ScreenAttributes::Look look = attributes_.look(cell.attribute);
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    const wchar_t text[2] = {wchar_t(cp437_glyph(cell.character)), L'\0'};
    cchar_t drawn;
    setcchar(&drawn, text, attributes, short(look.pair), nullptr);
    mvwadd_wch(pad_, row, column, &drawn);
}

// Each text written changes the screen; it is drawn at the next key read or
// pause, once for all the changes since.
void NcursesTerminal::show(const SCREEN_IMAGE& screen) {
    held_ = screen;
    held_back_ = true;
}

void NcursesTerminal::write_out() {
    if (!held_back_) return;
    held_back_ = false;
    const SCREEN_IMAGE& screen = held_;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const SCREEN_CELL cell = screen.cells[row][column];
            const SCREEN_CELL before = shown_.cells[row][column];
            if (shown_once_ && cell.character == before.character && cell.attribute == before.attribute) continue;
            draw_cell(row, column, cell);
        }
    }
    shown_ = screen;
    shown_once_ = true;
    put_on_view();
}

// The 80 x 25 screen in the terminal's top-left corner, with the cursor; in a
// smaller window only the line that says so. The screen is kept meanwhile and
// typed keys still reach the program.
void NcursesTerminal::put_on_view() {
    if (LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS) {
        show_size_line();
        return;
    }
    if (size_line_shown_) {
        size_line_shown_ = false;
        werase(stdscr);
        wnoutrefresh(stdscr);
        clearok(curscr, TRUE);
        touchwin(pad_);
    }
    wmove(pad_, shown_.cursor_row - 1, shown_.cursor_column - 1);
    pnoutrefresh(pad_, 0, 0, 0, 0, SCREEN_ROWS - 1, SCREEN_COLUMNS - 1);
    doupdate();
}

// One line in the middle of the window: the size it has and the size needed.
void NcursesTerminal::show_size_line() {
    char line[96];
    std::snprintf(line, sizeof line, "Window %d x %d: enlarge to %d x %d", COLS, LINES, SCREEN_COLUMNS, SCREEN_ROWS);
    if (int(std::strlen(line)) > COLS) {
        std::snprintf(line, sizeof line, "%dx%d: need %dx%d", COLS, LINES, SCREEN_COLUMNS, SCREEN_ROWS);
    }
    const int length = std::min(int(std::strlen(line)), std::max(COLS, 0));
    const int row = std::max(LINES - 1, 0) / 2;
    const int column = std::max(COLS - length, 0) / 2;
    werase(stdscr);
    mvwaddnstr(stdscr, row, column, line, length);
    wmove(stdscr, row, std::min(column + length, std::max(COLS - 1, 0)));
    wnoutrefresh(stdscr);
    doupdate();
    size_line_shown_ = true;
}

void NcursesTerminal::redraw_after_resize() {
    werase(stdscr);
    wnoutrefresh(stdscr);
    clearok(curscr, TRUE);
    touchwin(pad_);
    put_on_view();
}

int NcursesTerminal::read_key() {
    write_out();  // the prompt is on the screen before the wait
    for (;;) {
        wtimeout(pad_, 0);
        wint_t key = 0;
        errno = 0;
        const int kind = wget_wch(pad_, &key);
        if (kind != ERR) {
            empty_reads_ = 0;
            if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
                redraw_after_resize();
                continue;
            }
            return key_from(kind, key);
        }
        if (errno == EINTR) return KEY_CODE_NONE;
        if (empty_reads_ >= EMPTY_READS_AT_END) return KEY_CODE_INPUT_ENDED;

        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, KEY_WAIT_MS);
        if (ready <= 0) return KEY_CODE_NONE;  // a signal, or a while without a key
        if ((input.revents & POLLIN) == 0) return KEY_CODE_INPUT_ENDED;
        ++empty_reads_;
    }
}

int NcursesTerminal::key_from(int kind, wint_t key) {
    if (kind == KEY_CODE_YES) {
        if (key == KEY_BACKSPACE) return KEY_CODE_BACKSPACE;
        if (key == KEY_ENTER) return KEY_CODE_ENTER;
        return KEY_CODE_OTHER;
    }
    if (key == '\n' || key == '\r') return KEY_CODE_ENTER;
    if (key == 0x7F || key == 0x08) return KEY_CODE_BACKSPACE;
    if (key == 0x1B) return key_after_escape();
    if (key < 0x80) return int(key);
    // A letter beyond ASCII keeps the bytes the terminal sent for it (its
    // UTF-8, the text the same name has on a command line) and is shown with
    // the PC's glyph, or a stand-in where the PC's set has none.
    if (!printable_character(char32_t(key))) return KEY_CODE_OTHER;
    typed_text_ = TYPED_TEXT{};
    typed_text_.length = uint8_t(utf8_encode(char32_t(key), typed_text_.bytes));
    const int code = cp437_high_code_of(char32_t(key));
    typed_text_.shown_as = code >= 0 ? uint8_t(code) : CP437_STAND_IN;
    return KEY_CODE_TEXT;
}

// An ESC that ncurses did not recognise as the start of a key: a key whose
// sequence the terminal description lacks (its rest is swallowed, so that it
// never becomes text), Alt with a key, or the Escape key itself.
int NcursesTerminal::key_after_escape() {
    wtimeout(pad_, ESCAPE_SEQUENCE_MS);
    wint_t next = 0;
    const int kind = wget_wch(pad_, &next);
    if (kind == ERR) return 0x1B;
    if (kind == OK && next == '[') {
        // Control sequence: parameters and intermediates, then a final byte 40h to 7Eh.
        for (int i = 0; i < 16; ++i) {
            if (wget_wch(pad_, &next) != OK || (next >= 0x40 && next <= 0x7E)) break;
        }
    } else if (kind == OK && next == 'O') {
        wget_wch(pad_, &next);
    }
    return KEY_CODE_OTHER;
}

// The screen's rows down to the last one used, as plain lines of glyphs, each
// cut to the window's width.
std::string NcursesTerminal::screen_as_lines() const {
    int last_used = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (const SCREEN_CELL& cell : shown_.cells[row - 1]) {
            if (!is_blank(cell)) last_used = row;
        }
    }
    std::string lines;
    for (int row = 1; row <= last_used; ++row) {
        int columns = std::min(COLS, SCREEN_COLUMNS);
        while (columns > 0 && is_blank(shown_.cells[row - 1][columns - 1])) --columns;
        for (int column = 0; column < columns; ++column) {
            char glyph[4];
            lines.append(glyph, size_t(cp437_utf8(shown_.cells[row - 1][column].character, glyph)));
        }
        lines += "\r\n";
    }
    return lines;
}

// The cursor placement, in the terminal's codes, for the row under the last
// one the program wrote on (or under the cursor's row when that is lower).
std::string NcursesTerminal::cursor_below_output() const {
    int last_used = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (const SCREEN_CELL& cell : shown_.cells[row - 1]) {
            if (!is_blank(cell)) {
                last_used = row;
                break;
            }
        }
    }
    const int after_cursor = shown_.cursor_column == 1 ? shown_.cursor_row : shown_.cursor_row + 1;
    const int row = std::max(last_used + 1, after_cursor);

    const std::string move = terminfo_string("cup");
    if (move.empty() || LINES <= 0) return "\r\n";
    if (row <= LINES) return tiparm(move.c_str(), row - 1, 0);
    return std::string(tiparm(move.c_str(), LINES - 1, 0)) + "\r\n";
}

}  // namespace

std::unique_ptr<Terminal> open_ncurses_terminal() {
    if (!terminal_can_draw_screens(STDOUT_FILENO)) return nullptr;
    use_utf8_characters();
    save_terminal_modes(STDIN_FILENO);
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return nullptr;
    return std::make_unique<NcursesTerminal>(screen);
}

}  // namespace platform
