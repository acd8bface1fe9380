#pragma once
// Names for keys in test scripts, one table read both ways.
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace keyform {

/// Parses a key script: plain UTF-8 characters are ordinary keys (as CP437), "<name>" a named
/// key such as <enter>, <esc>, <f1>, <s-f3>, <c-f3>, <a-f1>, <alt-s>, <home>, <c-left>, <del>,
/// <bs>, <tab>, <lt> for "<", <idle> (a poll that finds no key) and <snap> (record the screen).
/// "<idle*N>" repeats an idle step N times; "<paste-rest>" before a key makes it a key of a
/// paste after the paste's first line end, "<paste>" one of a paste before it. A plain
/// character with a control code's number ("←", "♪") is that character, never the control key
/// (<esc>, <enter>). An unknown or unclosed name, a bad count or a character outside code page
/// 437 throws std::invalid_argument saying which, whatever the build: a script that does not
/// mean what it says is never run.
std::vector<ScriptStep> ParseKeys(std::string_view script);

/// The script text of one key, the inverse of ParseKeys, for failure messages.
std::string KeyName(const Key& key);

/// Appends ParseKeys(script) to the terminal's headless script.
void QueueKeys(Terminal& terminal, std::string_view script);

}  // namespace keyform
