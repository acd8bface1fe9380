#include "shell/skeleton_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "console/cp437.h"
#include "console/utf8.h"
#include "convert/foreign_files.h"
#include "convert/skeleton_image.h"
#include "convert/utf8_text.h"
#include "field/field_tables.h"
#include "convert/skeleton_formats.h"
#include "store/directory_lock.h"
#include "store/file_replace.h"
#include "store/kept_files.h"
#include "store/recovery.h"
#include "store/skeleton_files.h"
#include "writer/basic_program.h"

namespace keyform {
namespace {

constexpr long kFirstStart = 2;
constexpr long kLastStart = 64400;
constexpr long kDefaultStart = 10000;
constexpr long kLastLineNumber = 65529;  // BASIC's highest
// ANSI art of 80 by 24 cells, however elaborate, is a few hundred kilobytes.
constexpr size_t kImportReadLimit = 16 << 20;
constexpr long kWidestImport = 4096;

// A failure of the file `name` whose report named it bare, as the screens do: here it is named
// as the path it stands for from where keyform was started.
int FileProblemOf(const CommandRun& run, std::string_view name, FileError error) {
  if (error.fileName == name) error.fileName = ShownName(run.directory, name);
  return FileProblem(error);
}

// A whole decimal number from `low` to `high`; nothing for anything else.
std::optional<long> WholeNumber(std::string_view text, long low, long high) {
  // Leading zeros do not count, however many: 0000000003 is 3, as 03 is.
  while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A FILE of the command line: taken from -C's directory as make -C takes it, and named in
// messages as the path it stands for.
std::filesystem::path InDirectory(const CommandRun& run, const std::string& name) {
  return ShownName(run.directory, name);
}

std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  return date;
}

// The skeleton files a command reads: a missing one is reported with how to get it.
std::optional<int> CheckPresent(const CommandRun& run, std::string_view fileName) {
  OpenedFile opened = OpenRegularFile(run.directory, fileName);
  if (opened.fd >= 0) ::close(opened.fd);
  if (!opened.missing) return std::nullopt;
  if (auto dangling = DanglingLinkError(run.directory, fileName)) return FileProblem(*dangling);
  Say("no " + std::string(fileName) + " in " + run.directoryName + "; starting keyform in " +
      (run.directoryName == "the current directory" ? "it" : run.directoryName) +
      " creates the skeleton files");
  return kFileProblem;
}

std::optional<int> ReadNames(const CommandRun& run, std::array<std::string, kSkeletons>& names) {
  if (auto status = CheckPresent(run, kNamesFileName)) return status;
  if (auto error = ReadNamesFile(run.directory, names)) {
    return FileProblemOf(run, kNamesFileName, *error);
  }
  return std::nullopt;
}

// Skeleton `number` out of SKELETON.DAT into `store`, as loading it for the screens would.
std::optional<int> ReadSkeleton(const CommandRun& run, int number, Store& store) {
  if (auto status = CheckPresent(run, kDataFileName)) return status;
  SetSkeletonNumber(store, number);
  if (auto error = ReadSkeletonRecords(store, run.directory)) {
    return FileProblemOf(run, kDataFileName, *error);
  }
  return std::nullopt;
}

SkeletonImage ImageOf(const Store& store, std::string name) {
  SkeletonImage image;
  image.rows = store.rows;
  image.foreground = store.foreground;
  image.background = store.background;
  image.border = store.border;
  image.colourRecord = store.colourRecord;
  image.name = std::move(name);
  return image;
}

// A PC shows foregrounds 0 to 31 (16 up blinking) on backgrounds 0 to 7; a colour record that
// reads otherwise was written by other means.
std::optional<int> CheckColours(const CommandRun& run, const Store& store,
                                std::string_view action) {
  if (store.foreground >= 0 && store.foreground <= 31 && store.background >= 0 &&
      store.background <= 7) {
    return std::nullopt;
  }
  return FileProblem(FileError{
      ShownName(run.directory, kDataFileName), std::string(action),
      "Colours " + std::to_string(store.foreground) + ", " + std::to_string(store.background) +
          " in the colour record of skeleton " + std::to_string(store.number) +
          " cannot be shown (foreground 0 to 31, background 0 to 7)"});
}

// The png options, each refused for the other formats.
std::optional<int> ReadPictureOptions(const CommandRun& run, const ExportFormatEntry& format,
                                      ExportSettings& settings) {
  for (std::string_view name : {"cell", "scale", "border", "font"}) {
    if (Option(run, name) && format.format != ExportFormat::kPng) {
      return UsageError("--" + std::string(name) + " applies to png only");
    }
  }
  // The parser has kept each to its choices.
  if (const std::string* cell = Option(run, "cell")) settings.picture.cellWidth = std::stoi(*cell);
  if (const std::string* scale = Option(run, "scale")) settings.picture.scale = std::stoi(*scale);
  settings.picture.border = Option(run, "border") != nullptr;
  return std::nullopt;
}

// The font a png is drawn with: --font FILE, else GNU Unifont where Debian puts it.
std::optional<int> ReadPictureFont(const CommandRun& run, BitmapFont& font) {
  std::optional<std::filesystem::path> file;
  if (const std::string* name = Option(run, "font")) file = InDirectory(run, *name);
  if (std::optional<std::string> report = LoadFont(file, font)) {
    Say(*report);
    return kFileProblem;
  }
  return std::nullopt;
}

// Only a picture with --border shows the border colour, which a PC keeps to 0 to 15.
std::optional<int> CheckBorder(const CommandRun& run, const Store& store) {
  if (store.border >= 0 && store.border <= 15) return std::nullopt;
  return FileProblem(FileError{ShownName(run.directory, kDataFileName), "cannot export",
                               "Border colour " + std::to_string(store.border) +
                                   " in the colour record of skeleton " +
                                   std::to_string(store.number) + " cannot be shown (0 to 15)"});
}

std::optional<int> SkeletonNumber(const CommandRun& run, int& number) {
  std::optional<long> value = WholeNumber(run.line.operands[0], 1, kSkeletons);
  if (!value) {
    return UsageError("the skeleton number is 1 to 20, not '" + run.line.operands[0] + "'");
  }
  number = static_cast<int>(*value);
  return std::nullopt;
}

// Unsaved work of the screens waiting in the recovery file: told on stderr, one line. Only
// the screens offer it back, so only an import, which would write over it, is refused.
bool WarnOfRecovery(const CommandRun& run) {
  FoundRecovery found = ReadRecoveryFile(run.directory);
  if (!found.present) return false;
  if (found.error) {
    Say(FileErrorReport(*found.error) + "; it is left as it is");
    return true;
  }
  const RecoveryContents& work = found.contents;
  std::string what = work.number != 0 ? "skeleton " + std::to_string(work.number) : "names";
  if (work.number != 0 && std::any_of(work.names.begin(), work.names.end(),
                                      [](const auto& name) { return name.has_value(); })) {
    what += " and names";
  }
  Say(std::string(kRecoveryFileName) + ": unsaved changes to " + what + " from " +
      RecoveryTimeText(work.time) + " are waiting; start keyform in " + run.directoryName +
      " to restore or discard them");
  return true;
}

}  // namespace

int RunList(const CommandRun& run) {
  WarnOfRecovery(run);
  std::array<std::string, kSkeletons> names;
  if (auto status = ReadNames(run, names)) return *status;
  std::string text;
  for (int n = 1; n <= kSkeletons; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d", n);
    text += std::string(number) + "  " + Utf8FromCp437(names[n - 1].substr(0, kShownNameLength)) + "\n";
  }
  return WriteOut(text);
}

namespace {

// auto: a terminal that shows colours, unless NO_COLOR (set and not empty) asks for none.
bool ColourWanted(const std::string& when) {
  if (when == "always") return true;
  if (when == "never") return false;
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return false;
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
         std::string_view(term) != "dumb";
}

}  // namespace

int RunShow(const CommandRun& run) {
  WarnOfRecovery(run);
  int number = 0;
  if (auto status = SkeletonNumber(run, number)) return *status;
  const std::string* when = Option(run, "color");
  std::string colour = when ? *when : "auto";
  Store store;
  if (auto status = ReadSkeleton(run, number, store)) return *status;
  SkeletonImage image = ImageOf(store, "");
  if (!ColourWanted(colour)) return WriteOut(FormatPlainText(image));
  if (auto status = CheckColours(run, store, "cannot show")) return *status;
  return WriteOut(FormatColouredText(image));
}

namespace {

// Where an export goes: standard output, a device or pipe written directly (no copy can be
// renamed over it), or a file replaced whole.
struct OutputTarget {
  int fd = -1;         ///< written directly; -1: the file `name` is replaced
  bool ownFd = false;  ///< opened here, closed after the export
  std::string name;    ///< -o's FILE
  std::string shown;   ///< how messages name it
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<int> OpenOutput(const CommandRun& run, const std::string* output,
                              const ExportFormatEntry& format, OutputTarget& target) {
  if (output && output->empty()) return UsageError("-o names no file");
  if (!output || *output == "-") {
    target.fd = STDOUT_FILENO;
    target.shown = "standard output";
  } else {
    target.name = *output;
    target.shown = InDirectory(run, *output).string();
    int at = run.directory.fd >= 0 ? run.directory.fd : AT_FDCWD;
    struct stat status {};
    // An export over a catalogue or a recovery file would lose the work it keeps.
    if (std::optional<KeptFile> kept = FindKeptFile(run.directory, *output)) {
      return UsageError("-o " + target.shown + " is " +
                        (kept->byContent ? "another name of a " : "") + std::string(kept->name) +
                        ", which holds " + std::string(kept->holds));
    }
    if (::fstatat(at, output->c_str(), &status, 0) == 0) {
      struct stat standard {};
      for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        // /dev/stdout and the like, when they are the file the shell opened.
        if (S_ISREG(status.st_mode) && ::fstat(fd, &standard) == 0 && SameFile(status, standard)) {
          target.fd = fd;
          break;
        }
      }
      if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        target.fd = ::openat(at, output->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (target.fd < 0) {
          return FileProblem(FileErrorFromErrno(target.shown, kCannotWrite, errno));
        }
        target.ownFd = true;
      }
    }
  }
  if (target.fd >= 0 && format.binary && ::isatty(target.fd)) {
    if (target.ownFd) ::close(target.fd);
    return UsageError(std::string(format.name) +
                      (format.format == ExportFormat::kBasic
                           ? " is CP437 bytes, not text a terminal shows, and"
                           : " is a binary format and") +
                      " is not written to a terminal; use -o FILE");
  }
  return std::nullopt;
}

int ExportTo(const CommandRun& run, int number, const ExportFormatEntry& formatEntry,
             ExportSettings& settings, const OutputTarget& target);

}  // namespace

int RunExport(const CommandRun& run) {
  WarnOfRecovery(run);
  int number = 0;
  if (auto status = SkeletonNumber(run, number)) return *status;
  const ExportFormatEntry* format = FindExportFormat(ValueName(run.line.operands[1]));
  if (!format) {
    return UsageError("the format is " + ExportFormatList() + ", not '" + run.line.operands[1] +
                      "'");
  }
  ExportSettings settings;
  settings.start = kDefaultStart;
  if (const std::string* start = Option(run, "start")) {
    if (format->format != ExportFormat::kBasic) return UsageError("--start applies to bas only");
    std::optional<long> value = WholeNumber(*start, kFirstStart, kLastStart);
    if (!value) return UsageError("--start is a whole number from 2 to 64400, not '" + *start + "'");
    settings.start = *value;
  }
  if (auto status = ReadPictureOptions(run, *format, settings)) return *status;
  OutputTarget target;
  if (auto status = OpenOutput(run, Option(run, "output"), *format, target)) return *status;
  int status = ExportTo(run, number, *format, settings, target);
  if (target.ownFd) ::close(target.fd);
  return status;
}

namespace {

int ExportTo(const CommandRun& run, int number, const ExportFormatEntry& formatEntry,
             ExportSettings& settings, const OutputTarget& target) {
  const ExportFormatEntry* format = &formatEntry;
  std::array<std::string, kSkeletons> names;
  if (auto status = ReadNames(run, names)) return *status;
  Store store;
  if (auto status = ReadSkeleton(run, number, store)) return *status;
  if (format->usesColours) {
    if (auto status = CheckColours(run, store, "cannot export")) return *status;
  }
  // The same refusal as the function menu's: BASIC would not load such a line.
  if (format->format == ExportFormat::kBasic) {
    if (std::vector<OverlongRow> overlong = FindOverlongRows(store.rows, settings.start);
        !overlong.empty()) {
      return FileProblem(FileError{target.shown, std::string(kNotWritten),
                                   Utf8FromCp437(OverlongRowsCause(overlong))});
    }
  }
  BitmapFont font;
  if (format->format == ExportFormat::kPng) {
    if (settings.picture.border) {
      if (auto status = CheckBorder(run, store)) return *status;
    }
    if (auto status = ReadPictureFont(run, font)) return *status;
    settings.font = &font;
  }
  settings.date = Today();
  Exported exported = ExportSkeleton(format->format, ImageOf(store, names[number - 1]), settings);
  for (const std::string& note : exported.notes) Say(note);
  if (target.fd >= 0) return WriteTo(target.fd, target.shown, exported.bytes);
  if (std::optional<FileError> error = ReplaceFile(run.directory, target.name, exported.bytes)) {
    return FileProblemOf(run, target.name, *error);
  }
  return kDone;
}

}  // namespace

namespace {

// Whether `name` is a name the catalogue lets the user type: 1 to 20 of character set 1.
std::optional<int> CheckName(const std::string& name, std::string& cp437) {
  FieldTables tables;
  LoadFieldTables(tables);
  const std::string& allowed = tables.characterSets[1];
  std::string marks;
  for (char c : allowed) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') marks += c;
  }
  // Bytes that are not UTF-8 are no name at all: an overlong "A" must not pass for the letter.
  if (!IsValidUtf8(name)) return UsageError("--name is not UTF-8 text");
  size_t at = 0;
  size_t count = 0;
  while (at < name.size()) {
    size_t start = at;
    char32_t character = NextUtf8(name, at);
    std::optional<uint8_t> code = UnicodeToCp437(character);
    if (!code || allowed.find(static_cast<char>(*code)) == std::string::npos) {
      return UsageError("--name cannot hold '" + name.substr(start, at - start) +
                        "': a name holds letters, digits, blanks and " + marks);
    }
    cp437 += static_cast<char>(*code);
    ++count;
  }
  if (count == 0 || count > static_cast<size_t>(kNameLength)) {
    return UsageError("--name holds 1 to " + std::to_string(kNameLength) + " characters, not " +
                      std::to_string(count));
  }
  return std::nullopt;
}

std::string TwoCharacters(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%2d", number);
  return text;
}

// What is imported, read and checked before the directory is locked.
struct ImportSource {
  std::string shownName;  // the file as messages name it
  ImportedSkeleton imported;
};

int ImportLocked(const CommandRun& run, int number, const ImportSource& source,
                 const std::string* newName);

std::string ReadFormatList() {
  std::vector<std::string_view> names;
  for (const ImportFormatEntry& each : ImportFormats()) names.push_back(each.name);
  return Alternatives(names);
}

// Why keyform does not read `entry`, for a message.
std::string UnreadCause(const UnreadFormatEntry& entry) {
  return entry.written ? "keyform writes " + std::string(entry.name) + " (" +
                             std::string(entry.what) + ") but does not read it"
                       : "keyform does not read " + std::string(entry.what) + " (" +
                             std::string(entry.name) + ")";
}

std::optional<int> ReadFormatOption(const CommandRun& run, std::optional<ImportFormat>& format) {
  const std::string* name = Option(run, "format");
  if (!name) return std::nullopt;
  if (const ImportFormatEntry* entry = FindImportFormat(ValueName(*name))) {
    format = entry->format;
    return std::nullopt;
  }
  if (const UnreadFormatEntry* unread = FindUnreadFormat(ValueName(*name))) {
    return UsageError("--format " + *name + ": " + UnreadCause(*unread) + "; --format is " +
                      ReadFormatList());
  }
  return UsageError("--format is " + ReadFormatList() + ", not '" + *name + "'");
}

std::optional<int> ReadImportSettings(const CommandRun& run, ImportSettings& settings) {
  if (const std::string* encoding = Option(run, "encoding")) {
    settings.encoding = *encoding == "utf8" ? TextEncoding::kUtf8 : TextEncoding::kCp437;
  }
  if (const std::string* width = Option(run, "width")) {
    std::optional<long> value = WholeNumber(*width, 1, kWidestImport);
    if (!value) return UsageError("--width is a whole number from 1 to 4096, not '" + *width + "'");
    settings.width = static_cast<int>(*value);
  }
  if (const std::string* start = Option(run, "start")) {
    std::optional<long> value = WholeNumber(*start, 0, kLastLineNumber);
    if (!value) {
      return UsageError("--start is a line number from 0 to 65529, not '" + *start + "'");
    }
    settings.startLine = *value;
  }
  return std::nullopt;
}

// --encoding and --width mean something to some formats only.
std::optional<int> CheckSettingsApply(const CommandRun& run, ImportFormat format) {
  if (Option(run, "encoding") && format != ImportFormat::kAnsi) {
    return UsageError("--encoding applies to ans only");
  }
  bool hasWidth = format == ImportFormat::kAnsi || format == ImportFormat::kBinaryText;
  if (Option(run, "width") && !hasWidth) {
    return UsageError("--width applies to ans and bin only");
  }
  if (Option(run, "start") && format != ImportFormat::kBasic) {
    return UsageError("--start applies to bas only");
  }
  return std::nullopt;
}

// Standard input, a pipe or FIFO too, up to `limit` bytes.
std::optional<FileError> ReadStandardInput(size_t limit, std::string& contents) {
  char buffer[8192];
  while (contents.size() < limit) {
    ssize_t got = ::read(STDIN_FILENO, buffer, std::min(sizeof buffer, limit - contents.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return StandardStreamFailure(STDIN_FILENO, "standard input", kCannotRead, errno);
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
  }
  return std::nullopt;
}

// Reads FILE (or standard input for "-") and converts it, all before the directory is locked,
// so that a slow pipe never keeps the screens out.
std::optional<int> ReadImportSource(const CommandRun& run, std::optional<ImportFormat> format,
                                    const ImportSettings& settings, ImportSource& source) {
  const std::string& operand = run.line.operands[1];
  bool fromStandardInput = operand == "-";
  std::filesystem::path path = InDirectory(run, operand);
  source.shownName = fromStandardInput ? "standard input" : path.string();
  std::string file;
  std::optional<FileError> error =
      fromStandardInput ? ReadStandardInput(kImportReadLimit + 1, file)
                        : ReadFileStart(run.directory, operand, kImportReadLimit + 1, file);
  if (error) return FileProblemOf(run, operand, *error);
  if (file.size() > kImportReadLimit) {
    return FileProblem(FileError{source.shownName, "cannot import",
                                 "Too large for a skeleton (more than 16 MiB)"});
  }
  // An empty file is almost always a mistake (a failed download, a redirection gone wrong);
  // the fill blanks a skeleton on purpose.
  if (file.empty()) {
    return FileProblem(FileError{source.shownName, "cannot import", "the file is empty"});
  }
  // A picture or an archive named .ans would come in as junk over the design.
  if (std::optional<std::string> cause = ForeignFileCause(file)) {
    return FileProblem(FileError{source.shownName, "cannot import", *cause});
  }
  if (!format) {
    DetectedFormat detected = DetectImportFormat(file, path);
    if (detected.unread) {
      return UsageError(source.shownName + ": " + UnreadCause(*detected.unread) +
                        "; import reads " + ReadFormatList());
    }
    if (!detected.format) {
      return UsageError("cannot tell the format of " + path.string() + "; name it with --format");
    }
    format = detected.format;
    if (auto status = CheckSettingsApply(run, *format)) return status;
  }
  if (std::optional<std::string> cause = ImportSkeleton(*format, file, source.imported, settings)) {
    return FileProblem(FileError{source.shownName, "cannot import", *cause});
  }
  return std::nullopt;
}

}  // namespace

int RunImport(const CommandRun& run) {
  int number = 0;
  if (auto status = SkeletonNumber(run, number)) return *status;
  std::optional<ImportFormat> format;
  if (auto status = ReadFormatOption(run, format)) return *status;
  if (!format && run.line.operands[1] == "-") {
    return UsageError("import from standard input (-) needs --format: " + ReadFormatList());
  }
  ImportSettings settings;
  if (auto status = ReadImportSettings(run, settings)) return *status;
  if (format) {
    if (auto status = CheckSettingsApply(run, *format)) return *status;
  }
  const std::string* newName = Option(run, "name");
  std::string name;
  if (newName) {
    if (auto status = CheckName(*newName, name)) return *status;
  }
  ImportSource source;
  if (auto status = ReadImportSource(run, format, settings, source)) return *status;

  // Like the screens, an import rewrites the skeleton files, so it must not race another
  // keyform's saves in the same directory.
  DirectoryLock lock = LockSkeletonDirectory(run.directory);
  if (lock.inUse) {
    Say(InUseReport(lock));
    return kFileProblem;
  }
  if (lock.error) return FileProblem(*lock.error);
  CommandRun locked = run;
  locked.directory.fd = lock.fd;
  // Until the screens have offered them, the kept changes must not be written over.
  if (WarnOfRecovery(locked)) {
    ReleaseSkeletonDirectory(lock);
    return FileProblem(FileError{ShownName(locked.directory, kRecoveryFileName), "cannot import",
                                 "its unsaved changes would be written over"});
  }
  int status = ImportLocked(locked, number, source, newName ? &name : nullptr);
  ReleaseSkeletonDirectory(lock);
  return status;
}

namespace {

int ImportLocked(const CommandRun& run, int number, const ImportSource& source,
                 const std::string* newName) {
  Store store;
  // The catalogue is read even without --name: an import into a directory whose names are
  // missing or damaged would write a skeleton the screens cannot list.
  if (auto status = ReadNames(run, store.names)) return *status;
  if (auto status = ReadSkeleton(run, number, store)) return *status;

  const ImportedSkeleton& imported = source.imported;
  for (const std::string& note : imported.notes) Say(source.shownName + ": " + note);
  store.rows = imported.rows;
  // A record whose colours read the same is kept as it is written (" 70000" stays); 0 on 0 is
  // a skeleton never coloured, whose record is blank.
  bool borderDiffers = imported.border && *imported.border != store.border;
  if (imported.hasColours && (imported.foreground != store.foreground ||
                              imported.background != store.background || borderDiffers)) {
    bool neverColoured = imported.foreground == 0 && imported.background == 0;
    store.colourRecord.replace(0, 4, neverColoured ? std::string(4, ' ')
                                                   : TwoCharacters(imported.foreground) +
                                                         TwoCharacters(imported.background));
    if (imported.border) {
      store.colourRecord.replace(4, 2, neverColoured && *imported.border == 0
                                           ? std::string(2, ' ')
                                           : TwoCharacters(*imported.border));
    }
  }
  // Both files are known to be writable before either is written, so that a refusal changes
  // nothing; a write that fails even so is told with what it left.
  if (auto error = CheckWritable(run.directory, kDataFileName)) {
    return FileProblemOf(run, kDataFileName, *error);
  }
  if (newName) {
    if (auto error = CheckWritable(run.directory, kNamesFileName)) {
      return FileProblemOf(run, kNamesFileName, *error);
    }
  }
  std::string skeleton = "skeleton " + std::to_string(number);
  if (auto error = WriteSkeletonRecords(store, run.directory)) {
    int status = FileProblemOf(run, kDataFileName, *error);
    if (newName) Say(skeleton + " is not imported and its name is not changed");
    return status;
  }
  if (newName) {
    std::string oldName = store.names[number - 1];
    store.names[number - 1] = *newName;
    if (auto error = WriteSkeletonNames(store, run.directory)) {
      int status = FileProblemOf(run, kNamesFileName, *error);
      Say(skeleton + " is imported into " + ShownName(run.directory, kDataFileName) + ", but " +
          ShownName(run.directory, kNamesFileName) + " still names it '" +
          Utf8FromCp437(oldName) + "'");
      return status;
    }
  }
  return kDone;
}

}  // namespace

}  // namespace keyform
