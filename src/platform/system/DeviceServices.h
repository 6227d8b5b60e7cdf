#pragma once
// What the host offers in place of a phone's or desktop's services: the
// system language, vibration, opening a path in the desktop's file browser,
// file dialogs, and debug lines. Nothing here starts a process or shows a
// window: each request is recorded (and logged) so a run or a test can see
// it, and the file dialogs are answered by whoever set an answer (a test,
// or `zeb run --dialog-answer PATH`).
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

class DeviceServices {
  public:
    // The language's name as the engine's system-language enumeration spells
    // it ("English", "ChineseSimplified", ..., "Unknown"), from LANG unless set.
    static std::string systemLanguage();
    static void SetSystemLanguage(std::optional<std::string> language);
    // Locale text (as in LANG) to the language name.
    static std::string LanguageOfLocale(const std::string& locale);

    static void Vibrate();
    static int vibrationCount();

    // Recorded and logged; the desktop's browser is not started.
    static void OpenPath(const std::string& path);
    static const std::vector<std::string>& openedPaths();

    // The answer every file dialog gives from now on; none: dialogs are
    // cancelled. Phones have no file dialog: they never answer.
    static void SetDialogAnswer(std::optional<std::string> path);
    static std::optional<std::string> OpenFileDialog();
    static std::optional<std::string> SaveFileDialog();
    static int dialogCount();

    // Forgets every record and answer.
    static void Reset();
};

// A debug line shown until the given game time.
struct DebugLine {
    Vector3 start;
    Vector3 end;
    Color color;
    double until = 0;
};

class DebugLines {
  public:
    static void Draw(Vector3 start, Vector3 end, Color color, float seconds);
    // The lines still shown at the current game time.
    static std::vector<DebugLine> Visible();
    static void Clear();
};

}  // namespace engine
