#pragma once
// Small operating-system wrappers shared by several parts: the grey mode's
// colour blend, the clock, the time-zone offset, starting and watching
// plug-in processes, the system beep and the alarm sound player. No state of
// their own beyond the beep hook and the one sound being played.

#include <QString>
#include <cstdint>

namespace SysUtil {

// Colour as a 32-bit Windows colour value (red in the low byte, then green,
// then blue; the top byte is ignored) moved towards the grey of its channel
// mean: factor 1 keeps the colour, 0 gives the grey. The top byte of the
// result is 0.
uint32_t BlendToGray(uint32_t colour, double factor);

// The current UTC date and time, milliseconds included, day-based.
double NowUtc();

// Local time minus UTC now, in days (daylight saving included).
double LocalTimeZoneOffset();

// Starts the command line (program and arguments in one text, quoted with
// double quotes where they contain blanks) as a separate process that is not
// waited for; no shell is involved. Returns the process id, 0 when it could
// not be started.
int64_t StartProcess(const QString &commandLine);

// True when a process with that id exists (an ended process not yet reaped
// by its parent counts as existing). False for ids <= 0.
bool IsProcessAlive(int64_t processId);

// The simple system beep. common/ has no widgets, so the GUI installs the
// real beep (QApplication::beep) with SetBeepHandler; without one this is a
// no-op. Returns the previous handler.
using BeepHandler = void (*)();
BeepHandler SetBeepHandler(BeepHandler handler);
void Beep();

// A new temporary file name: the prefix followed by the smallest decimal
// number from 0 whose name neither exists nor was handed out before by this
// process, in the program's private temporary folder (PrivateTempFolder).
// No extension is added; a name longer than eight characters gets a dot
// after its eighth character ("trace1234" gives "trace123.4"). The file is
// not created (PrivateTempFolder::CreateFile does that). Empty when no free
// name is found or there is no private folder.
QString NewTempFileName(const QString &prefix);

} // namespace SysUtil

namespace FilePlayer {

// Stops any sound this process is playing, then starts the WAV file playing
// asynchronously. True when playback started; false for a missing or
// unreadable file, a file that is not a WAV file, or when the machine has no
// audio output (then nothing plays and nothing else happens). Must be called
// on the thread that owns the QCoreApplication or from a thread whose calls
// are queued to it.
bool Play(const QString &fileName);

} // namespace FilePlayer
