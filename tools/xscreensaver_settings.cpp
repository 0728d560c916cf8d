#include "xscreensaver_settings.h"

#include <algorithm>
#include <optional>
#include <regex>

namespace xscreensaver {
namespace {

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The lines as text, ending as the file did: a file whose last line had no newline keeps it so.
std::string JoinLines(const Lines& lines, const std::string& original) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  if (!original.empty() && original.back() != '\n' && !text.empty()) text.pop_back();
  return text;
}

std::string TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\r");
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string Trim(std::string_view text) {
  const std::string right = TrimRight(text);
  const std::size_t start = right.find_first_not_of(" \t");
  return start == std::string::npos ? "" : right.substr(start);
}

// A resource line goes on to the next when it ends in an odd number of backslashes.
bool Continues(const std::string& line) {
  const std::string trimmed = TrimRight(line);
  const std::size_t last = trimmed.find_last_not_of('\\');
  const std::size_t backslashes = trimmed.size() - (last == std::string::npos ? 0 : last + 1);
  return backslashes % 2 == 1;
}

// The line without its continuing backslash.
std::string Content(const std::string& line) {
  std::string trimmed = TrimRight(line);
  if (Continues(line)) trimmed.pop_back();
  return TrimRight(trimmed);
}

bool EndsEntry(const std::string& line) {
  const std::string content = Content(line);
  return content.size() >= 2 && content.compare(content.size() - 2, 2, "\\n") == 0;
}

// Where the programs: resource lies: its first and last lines.
struct Span {
  std::size_t first = 0, last = 0;
};

std::optional<Span> FindPrograms(const Lines& lines, const std::regex& start) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (!std::regex_search(lines[n], start)) continue;
    std::size_t last = n;
    while (Continues(lines[last]) && last + 1 < lines.size()) ++last;
    return Span{n, last};
  }
  return std::nullopt;
}

const std::regex kUserPrograms(R"(^[ \t]*programs[ \t]*:)");
const std::regex kDefaultPrograms(R"(^[ \t]*\*programs[ \t]*:)");

// One hack of the list, as its text says.
struct Hack {
  std::string program;  // file name of the command's first word
  bool enabled = true;
};

std::optional<Hack> ParseHack(std::string text) {
  text = Trim(text);
  Hack hack;
  if (!text.empty() && text[0] == '-') {
    hack.enabled = false;
    text = Trim(text.substr(1));
  }
  static const std::regex visual(R"(^[A-Za-z0-9_-]+:)");
  std::smatch match;
  if (std::regex_search(text, match, visual)) text = Trim(text.substr(match.length(0)));
  if (!text.empty() && text[0] == '"') {
    const std::size_t close = text.find('"', 1);
    text = close == std::string::npos ? "" : Trim(text.substr(close + 1));
  }
  if (text.empty()) return std::nullopt;
  const std::string command = text.substr(0, text.find_first_of(" \t"));
  hack.program = command.substr(command.rfind('/') == std::string::npos ? 0 : command.rfind('/') + 1);
  return hack;
}

// The lines of the resource grouped into the hacks they list: a group runs to a line that
// ends with \n (or to the resource's end), and holds the hacks its text separates by \n.
struct Group {
  std::size_t first = 0, last = 0;
  std::vector<Hack> hacks;
};

std::vector<Group> GroupsOf(const Lines& lines, Span span) {
  std::vector<Group> groups;
  std::string text;
  std::size_t first = span.first;
  for (std::size_t n = span.first; n <= span.last; ++n) {
    std::string content = Content(lines[n]);
    if (n == span.first) content = content.substr(content.find(':') + 1);
    text += content + ' ';
    if (Trim(text).empty()) {
      // A line with no hack on it (the entry's name alone, say) belongs to no group.
      first = n + 1;
      text.clear();
      continue;
    }
    if (!EndsEntry(lines[n]) && n != span.last) continue;
    Group group{first, n, {}};
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\\n", start)) != std::string::npos || start < text.size(); start = end + 2) {
      if (end == std::string::npos) end = text.size();
      if (const auto hack = ParseHack(text.substr(start, end - start))) group.hacks.push_back(*hack);
    }
    if (!group.hacks.empty()) groups.push_back(group);
    text.clear();
    first = n + 1;
  }
  return groups;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The resource ends on a line that does not go on: the one after it is not part of it.
void EndResourceAt(Lines& lines, std::size_t last) {
  if (!Continues(lines[last])) return;
  std::string line = TrimRight(lines[last]);
  line.pop_back();
  lines[last] = line;
}

}  // namespace

std::string ProgramsEntry(std::string_view title, std::string_view command) {
  return "GL: \"" + std::string(title) + "\" " + std::string(command) + " --root";
}

std::vector<Listed> ListedSavers(const std::string& settings, const std::vector<std::string>& savers) {
  const Lines lines = SplitLines(settings);
  std::vector<Listed> listed;
  const auto span = FindPrograms(lines, kUserPrograms);
  if (!span) return listed;
  for (const Group& group : GroupsOf(lines, *span)) {
    for (const Hack& hack : group.hacks) {
      if (Contains(savers, hack.program)) listed.push_back({hack.program, hack.enabled});
    }
  }
  return listed;
}

Edited AddEntries(const std::string& settings, const std::string& system_defaults,
                  const std::vector<NewEntry>& entries) {
  Lines lines = SplitLines(settings);
  std::optional<Span> span = FindPrograms(lines, kUserPrograms);
  if (!span) {
    // Start the entry from the system's list, as xscreensaver would have read it.
    const Lines defaults = SplitLines(system_defaults);
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    const std::size_t first = lines.size();
    if (const auto defaults_span = FindPrograms(defaults, kDefaultPrograms)) {
      std::string head = defaults[defaults_span->first];
      head.erase(0, head.find('*') + 1);
      lines.push_back(head);
      for (std::size_t n = defaults_span->first + 1; n <= defaults_span->last; ++n) lines.push_back(defaults[n]);
    } else {
      lines.push_back("programs:");
    }
    EndResourceAt(lines, lines.size() - 1);
    span = Span{first, lines.size() - 1};
  }

  std::vector<std::string> listed;
  for (const Group& group : GroupsOf(lines, *span)) {
    for (const Hack& hack : group.hacks) listed.push_back(hack.program);
  }
  Edited edited;
  Lines added;
  for (const NewEntry& entry : entries) {
    if (Contains(listed, entry.saver) || Contains(edited.changed, entry.saver)) {
      edited.kept.push_back(entry.saver);
      continue;
    }
    added.push_back("  " + entry.entry + " \\n\\");
    edited.changed.push_back(entry.saver);
  }
  if (added.empty()) {
    edited.text = settings;
    return edited;
  }

  std::size_t insert_at;
  if (span->last > span->first && Trim(lines[span->last]).empty()) {
    // The list ends on a blank line: the new hacks go before it, each going on to the next.
    insert_at = span->last;
  } else {
    // The last line goes on to the new ones, and the last of them ends the resource.
    std::string& last = lines[span->last];
    const bool only_the_name = span->last == span->first && Trim(Content(last).substr(Content(last).find(':') + 1)).empty();
    if (!only_the_name && !EndsEntry(last)) last = Content(last) + " \\n";
    if (!Continues(last)) last = TrimRight(last) + "\\";
    added.back().pop_back();
    insert_at = span->last + 1;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), added.begin(), added.end());
  // Hacks added at the file's end always end in a newline.
  edited.text = JoinLines(lines, insert_at == lines.size() - added.size() ? "" : settings);
  return edited;
}

Edited RemoveEntries(const std::string& settings, const std::vector<std::string>& savers) {
  Lines lines = SplitLines(settings);
  Edited edited;
  const auto span = FindPrograms(lines, kUserPrograms);
  if (!span) {
    edited.text = settings;
    return edited;
  }
  std::vector<bool> drop(lines.size(), false);
  for (const Group& group : GroupsOf(lines, *span)) {
    const bool ours = std::all_of(group.hacks.begin(), group.hacks.end(),
                                  [&](const Hack& hack) { return Contains(savers, hack.program); });
    for (const Hack& hack : group.hacks) {
      if (!Contains(savers, hack.program)) continue;
      (ours ? edited.changed : edited.kept).push_back(hack.program);
    }
    if (!ours) continue;
    if (group.first == span->first) {
      // The resource's own name stays, without the hack that shared its line.
      std::string head = lines[group.first];
      head = head.substr(0, head.find(':') + 1);
      lines[group.first] = head + (group.last < span->last ? "\t\\" : "");
      for (std::size_t n = group.first + 1; n <= group.last; ++n) drop[n] = true;
    } else {
      for (std::size_t n = group.first; n <= group.last; ++n) drop[n] = true;
    }
  }
  if (edited.changed.empty()) {
    edited.text = settings;
    return edited;
  }
  Lines kept;
  std::size_t last_kept = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (drop[n]) continue;
    if (n <= span->last) last_kept = kept.size();
    kept.push_back(lines[n]);
  }
  EndResourceAt(kept, last_kept);
  edited.text = JoinLines(kept, settings);
  return edited;
}

}  // namespace xscreensaver
