#include "platform/sdl/input/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "platform/input/key_rules.h"

namespace platform::sdl {

namespace {
constexpr Keystroke kEsc{27, 1};
Keystroke Extended(uint8_t scan) { return {0, scan}; }
}  // namespace

bool PlainTerminalKey(uint8_t byte, Keystroke& out) {
    uint8_t ascii;
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
        ascii = byte;
    else if (byte == '\r' || byte == '\n')
        ascii = 13;
    else if (byte == 127 || byte == 8)  // terminals send DEL or BS for Backspace
        ascii = 8;
    else if (byte == '\t' || byte == ' ')
        ascii = byte;
    else
        return false;
    out = {ascii, ScanCodeOfAscii(ascii)};
    return true;
}

KeyBatch EscapeDecoder::Feed(uint8_t byte) {
    KeyBatch batch;
    switch (state_) {
        case State::Ground:
            if (byte == 27) {
                state_ = State::Escape;
            } else if (Keystroke k; PlainTerminalKey(byte, k)) {
                batch.Add(k);
            }
            return batch;

        case State::Escape:
            if (byte == '[') {
                state_ = State::Csi;
                param_ = 0;
                inFirst_ = true;
                length_ = 0;
                return batch;
            }
            if (byte == 'O') {
                state_ = State::Ss3;
                return batch;
            }
            // Esc followed by anything else was a key of its own.
            batch.Add(kEsc);
            state_ = State::Ground;
            if (byte == 27) {
                state_ = State::Escape;
            } else if (Keystroke k; PlainTerminalKey(byte, k)) {
                batch.Add(k);
            }
            return batch;

        case State::Csi:
            if (++length_ == 1 && byte == '[') {
                state_ = State::ConsoleFunction;
            } else if (byte >= '0' && byte <= '9') {
                if (inFirst_ && param_ < 1000) param_ = param_ * 10 + (byte - '0');
            } else if (byte >= 0x20 && byte <= 0x3F) {
                if (byte == ';') inFirst_ = false;
            } else if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::Ground;
                return Final(byte);
            } else {
                // Not a sequence after all; a new Esc starts afresh.
                state_ = byte == 27 ? State::Escape : State::Ground;
            }
            if (state_ == State::Csi && length_ > 32) state_ = State::Ground;
            return batch;

        case State::ConsoleFunction:
            state_ = State::Ground;
            if (byte >= 'A' && byte <= 'E') batch.Add(Extended(static_cast<uint8_t>(kScanF1 + (byte - 'A'))));
            return batch;

        case State::Ss3:
            if ((byte >= '0' && byte <= '9') || byte == ';') return batch;  // modifier digits
            state_ = State::Ground;
            if (byte >= 'p' && byte <= 'y') {  // keypad digits in application mode
                auto digit = static_cast<uint8_t>('0' + (byte - 'p'));
                batch.Add({digit, ScanCodeOfAscii(digit)});
            } else if (byte == 'M') {
                batch.Add({13, 28});
            } else if (byte >= 'P' && byte <= 'S') {
                batch.Add(Extended(static_cast<uint8_t>(kScanF1 + (byte - 'P'))));
            } else {
                return Final(byte);
            }
            return batch;
    }
    return batch;
}

KeyBatch EscapeDecoder::Final(uint8_t byte) {
    KeyBatch batch;
    uint8_t scan = 0;
    switch (byte) {
        case 'A': scan = kScanUp; break;
        case 'B': scan = kScanDown; break;
        case 'C': scan = kScanRight; break;
        case 'D': scan = kScanLeft; break;
        case 'H': scan = kScanHome; break;
        case 'F': scan = kScanEnd; break;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': scan = static_cast<uint8_t>(kScanF1 + (byte - 'P')); break;
        case '~':
            switch (param_) {
                case 1:
                case 7: scan = kScanHome; break;
                case 2: scan = kScanInsert; break;
                case 3: scan = kScanDelete; break;
                case 4:
                case 8: scan = kScanEnd; break;
                case 5: scan = kScanPageUp; break;
                case 6: scan = kScanPageDown; break;
                case 11:
                case 12:
                case 13:
                case 14:
                case 15: scan = static_cast<uint8_t>(kScanF1 + (param_ - 11)); break;
                case 17:
                case 18:
                case 19:
                case 20:
                case 21:  // F6..F10 (16 is unused)
                    scan = static_cast<uint8_t>(kScanF1 + 5 + (param_ - 17));
                    break;
                default: break;
            }
            break;
        default: break;
    }
    if (scan != 0) batch.Add(Extended(scan));
    return batch;
}

KeyBatch EscapeDecoder::Flush() {
    KeyBatch batch;
    if (state_ == State::Escape) batch.Add(kEsc);
    // A sequence cut short is dropped rather than read as Esc, which would quit.
    state_ = State::Ground;
    return batch;
}

namespace terminal {

namespace {

using Clock = std::chrono::steady_clock;
// How long an Esc may wait for the rest of its sequence before it stands alone.
constexpr auto kEscapeWait = std::chrono::milliseconds(40);
// Signals that stop or end the program by default, from the terminal, from
// other programs (kill -USR1), from timers or limits; the crashes too, so
// that a fault in the start-up wait does not leave the terminal unusable.
// (SIGPIPE is ignored from the start: a closed console is not fatal.)
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGTSTP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGSYS};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

termios gSaved;
termios gRawMode;
volatile std::sig_atomic_t gRaw = 0;     // the terminal is in our mode right now
volatile std::sig_atomic_t gWanted = 0;  // it should be, until End()
bool gBegun = false;
bool gHandlers[kSignalCount] = {};
struct sigaction gOldActions[kSignalCount];
EscapeDecoder gDecoder;
Clock::time_point gLastByte;

void OnSignal(int sig);

void Catch(int i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Back to the default at once, so the signal re-raised below does its usual work.
    action.sa_flags = kSignals[i] == SIGTSTP ? 0 : SA_RESETHAND;
    sigaction(kSignals[i], &action, nullptr);
}

bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void OnSignal(int sig) {
    int savedErrno = errno;
    Restore();
    if (sig == SIGTSTP) {
        // Stop with the terminal as the shell expects it; on return to the
        // foreground, take the start-up keys again.
        struct sigaction stop {};
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGTSTP, &stop, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        raise(SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        for (int i = 0; i < kSignalCount; ++i)
            if (kSignals[i] == SIGTSTP && gHandlers[i]) Catch(i);
        if (gWanted && InForeground() && tcsetattr(STDIN_FILENO, TCSANOW, &gRawMode) == 0) gRaw = 1;
    } else {
        raise(sig);  // delivered, with its default action, when this handler returns
    }
    errno = savedErrno;
}

void Push(const KeyBatch& batch) {
    for (int i = 0; i < batch.count; ++i) PushKeystroke(batch.keys[i].ascii, batch.keys[i].scan);
}

}  // namespace

void Begin() {
    if (gBegun) return;
    gBegun = true;
    if (!isatty(STDIN_FILENO) || !InForeground()) return;
    if (tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
    gRawMode = gSaved;
    gRawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    gRawMode.c_cc[VMIN] = 0;
    gRawMode.c_cc[VTIME] = 0;
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], nullptr, &gOldActions[i]);
        // A signal the parent told us to ignore stays ignored.
        gHandlers[i] = gOldActions[i].sa_handler == SIG_DFL;
        if (gHandlers[i]) Catch(i);
    }
    std::atexit(Restore);
    gWanted = 1;
    // TCSANOW keeps what was typed before we started: it becomes readable now.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &gRawMode) == 0) gRaw = 1;
    gLastByte = Clock::now();
}

int InputFd() { return gRaw ? STDIN_FILENO : -1; }

void Poll() {
    if (!gRaw) return;
    uint8_t buffer[64];
    ssize_t n;
    auto now = Clock::now();
    while ((n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) Push(gDecoder.Feed(buffer[i]));
        gLastByte = now;
    }
    if (gDecoder.Pending() && now - gLastByte >= kEscapeWait) Push(gDecoder.Flush());
}

void End() {
    if (gRaw) {
        Poll();
        Push(gDecoder.Flush());
    }
    gWanted = 0;
    Restore();
    for (int i = 0; i < kSignalCount; ++i) {
        if (gHandlers[i]) sigaction(kSignals[i], &gOldActions[i], nullptr);
        gHandlers[i] = false;
    }
}

void Restore() {
    if (gRaw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
        gRaw = 0;
    }
}

}  // namespace terminal
}  // namespace platform::sdl
