/*
 * Keeps track of knowledge-model files and converts between models and elements. Models live in an
 * installed folder and a user folder, which are the same when the program folder is writable. A
 * text list in each folder names its models; a scan reads the list, drops names that are not plain
 * file names or whose file is gone, and hands on the rest. Both conversions pass through
 * `resetForNewElement`, which strips the assessment in place: saving applies it to a deep copy,
 * creating applies it to an element opened from the model and then detached from that file.
 */
#include "setup/KnowledgeModels.h"

#include <algorithm>

#include "model/DeepCopy.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/UteqDates.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"

namespace korva {

namespace {

// Model lists are a few lines; a larger file is no list of ours.
constexpr uint64_t kMaxModelListBytes = 1 << 20;

platform::FileSystem& Fs() {
    return platform::fileSystem();
}

bool modelExists(const std::string& folder, const std::string& name) {
    return Fs().isRegularFile(platform::NativePath(ModelPath(folder, name)));
}

// The list of `folder`: its lines, or none when it is missing. False when it exists and
// cannot be read. A model name is a plain file name in its folder: lines naming anything else
// (another folder, a path, control characters) are left out and their names go to `refused`.
bool readModelList(const std::string& folder, std::vector<ModelListLine>& lines,
                   std::vector<std::string>* refused = nullptr) {
    lines.clear();
    const platform::NativePath path(folder + kModelListName);
    if (!Fs().exists(path)) return true;
    std::string text;
    if (!Fs().readFile(path, kMaxModelListBytes, text)) return false;
    lines = parseModelList(text);
    // Appends to `refused` without clearing it, so one vector can collect the names from both
    // folders.
    std::erase_if(lines, [refused](const ModelListLine& line) {
        if (isAcceptableModelName(line.name)) return false;
        if (refused) refused->push_back(line.name);
        return true;
    });
    return true;
}

// The count and the next-due pair are stored beside the list and must be reset with it. The index
// becomes -1 because 0 would point at a first item.
void resetActions(TActionItemList& list) {
    list.items.clear();
    list.count = 0;
    list.nextDueDate = 0;
    list.nextDueIndex = -1;
}

} // namespace

// Splits at line feeds, takes the first character of the trimmed line as marker and the trimmed
// remainder as name. For example "*Base\r\n+ Mine" gives ('*', "Base") and ('+', "Mine"); the last
// line needs no line feed. Any marker character is accepted here, and it is up to the caller to
// tell them apart.
std::vector<ModelListLine> parseModelList(std::string_view text) {
    std::vector<ModelListLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = platform::trimmedView(text.substr(start, end - start));
        start = end + 1;
        // Blank lines and a marker without a name end here. The check must come before
        // `substr(1)`, which throws on an empty view.
        if (line.size() < 2) continue;
        const std::string_view name = platform::trimmedView(line.substr(1));
        if (name.empty()) continue;
        lines.push_back({line[0], std::string(name)});
    }
    return lines;
}

// Counterpart of `parseModelList`: protected names come first with '*', then user names with '+',
// each line ending in CR LF. Names are written as given, so a line break inside one would split it
// into two entries.
std::string formatModelList(const std::vector<std::string>& protectedNames,
                            const std::vector<std::string>& userNames) {
    std::string text;
    for (const std::string& name : protectedNames) text += "*" + name + "\r\n";
    for (const std::string& name : userNames) text += "+" + name + "\r\n";
    return text;
}

// The installed folder gets a trailing slash because paths are built by plain concatenation:
// "/opt/korva" becomes "/opt/korva/". An empty folder stays empty, since a lone slash would mean
// the file system's root.
ModelFolders knowledgeModelFolders(const std::string& programFolder, bool programFolderWritable) {
    std::string installed = programFolder;
    if (!installed.empty() && installed.back() != '/') installed += '/';
    return {installed, programFolderWritable ? installed : platform::userDataFolder() + "korva4/"};
}

ModelFolders knowledgeModelFolders() {
    const std::string folder = platform::programFolder();
    return knowledgeModelFolders(folder, bool(Fs().checkWritable(platform::NativePath(folder))));
}

// Adds no separator, so `folder` has to end in one already.
std::string ModelPath(const std::string& folder, const std::string& name) {
    return folder + name + kModelExtension;
}

// Fails only over the user folder: it cannot be created or written to, or its list cannot be read.
// `models` is then left empty. An unreadable installed list merely adds no names.
bool scanManagerModels(const ModelFolders& folders, ManagerModels& models) {
    models = {};
    // The models folder must exist and take files: the manager writes its list there.
    const platform::NativePath userFolder(folders.user);
    if (!Fs().isDirectory(userFolder) && !Fs().createDirectory(userFolder)) return false;
    if (!Fs().checkWritable(userFolder)) return false;
    std::vector<ModelListLine> lines;
    if (!readModelList(folders.user, lines, &models.refusedNames)) return false;
    for (const ModelListLine& line : lines) {
        // A listed model without a file is passed over silently. Its line also disappears from the
        // list the next time `writeManagerModelList` runs.
        if (!modelExists(folders.user, line.name)) continue;
        if (line.marker == '*')
            models.protectedNames.push_back(line.name);
        else if (line.marker == '+')
            models.userNames.push_back(line.name);
    }
    // What the installation brought, this user cannot change.
    if (folders.separate() && readModelList(folders.installed, lines, &models.refusedNames)) {
        // The marker is ignored here: even a '+' line of the installed list ends up among the
        // protected names.
        for (const ModelListLine& line : lines)
            if (modelExists(folders.installed, line.name))
                models.protectedNames.push_back(line.name);
    }
    if (folders.separate() && modelExists(folders.installed, kBlankModelName))
        models.protectedNames.push_back(kBlankModelName);
    // Only the user names are sorted; protected names stay in list order. Being stable, the sort
    // leaves names that differ only in case in the order they were listed.
    std::stable_sort(models.userNames.begin(), models.userNames.end(),
                     [](const std::string& a, const std::string& b) {
                         return platform::lessIgnoringAsciiCase(a, b);
                     });
    return true;
}

// `models.protectedNames` cannot be written as it is, because a scan also puts the installed
// folder's models there. The protected lines are therefore read again from the user list, while
// the user names come from `models`.
bool writeManagerModelList(const ModelFolders& folders, const ManagerModels& models) {
    // Only the writable list's own protected lines go back into it.
    std::vector<std::string> protectedNames;
    std::vector<ModelListLine> lines;
    if (readModelList(folders.user, lines)) {
        for (const ModelListLine& line : lines)
            if (line.marker == '*' && modelExists(folders.user, line.name))
                protectedNames.push_back(line.name);
    }
    const std::string text = formatModelList(protectedNames, models.userNames);
    // The list is replaced at its name, never written through a link planted there.
    platform::WriteOptions options;
    options.followLinks = false;
    return bool(Fs().writeFile(platform::NativePath(folders.user + kModelListName), text, options));
}

// Offers the installed models first, then the user's, and the blank model last, each in list order
// and whatever its marker. The blank model needs only its file, not a line in a list.
std::vector<ModelChoice> newElementChoices(const ModelFolders& folders,
                                           std::vector<std::string>* refused) {
    std::vector<ModelChoice> choices;
    std::vector<ModelListLine> lines;
    const auto take = [&](const std::string& folder) {
        // An unreadable list costs only that folder's models; the other choices are still offered.
        if (!readModelList(folder, lines, refused)) return;
        for (const ModelListLine& line : lines)
            if (modelExists(folder, line.name))
                choices.push_back({line.name, ModelPath(folder, line.name)});
    };
    take(folders.installed);
    if (folders.separate()) take(folders.user);
    if (modelExists(folders.installed, kBlankModelName))
        choices.push_back({kBlankModelName, ModelPath(folders.installed, kBlankModelName)});
    return choices;
}

std::string refusedModelNamesMessage(const std::vector<std::string>& names) {
    std::string text = "The model list \"" + std::string(kModelListName) +
                       "\" names models that are not plain file names; they are not used:";
    for (const std::string& name : names) {
        std::string shown;
        for (char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            // Control characters become '?', so a name cannot break up the lines of the message:
            // "a", tab, "b" shows as "a?b". The unsigned byte matters, because where `char` is
            // signed, bytes from 128 up would be negative and count as below 32.
            shown += byte < 32 || byte == 127 ? '?' : c;
        }
        text += "\r    " + shown;
    }
    return text;
}

bool containsNameNoCase(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [name](const std::string& n) {
        return platform::equalsIgnoringAsciiCase(n, name);
    });
}

// Refusing '/' and a leading dot keeps the name inside its folder: "../x" and ".." fail, "Base
// 2.1" passes.
bool isAcceptableModelName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || byte < 32 || byte == 127;
    });
}

// Works in place and keeps the structure: items, questions and their texts stay, while ratings,
// answers, action items, notes, history and personnel go. Callers that still need the assessment
// must pass a copy.
void resetForNewElement(TElement& element, const std::string& name, int32_t today) {
    element.name = name.substr(0, kElementNameCapacity);
    element.fileName = {};
    element.tempFileName = {};
    element.openMode = kOpenModeWritable;
    // The slots must exist before the loop dates them: the first milestone gets today, the others
    // 0 for no date.
    ensureMilestoneSlots(element, kMilestoneSlots);
    for (size_t i = 0; i < element.milestones.size(); ++i)
        element.milestones[i].date = i == 0 ? today : 0;
    element.maxActionCount = kDefaultMaxActionCount;

    for (TRiskType& group : element.riskTypes) {
        for (int32_t k = 0; k < group.itemCount; ++k) {
            TItem* item = group.items.Get(k);
            if (item == nullptr) continue;
            item->initialize = item->monitor = item->approve = 0;
            item->lastUpdate = 0;
            item->notes.clear();
            item->history = {};
            item->perfImpact = item->safeImpact = item->costImpact = item->schdImpact = 0;
            item->origPerfImpact = item->origSafeImpact = item->origCostImpact =
                item->origSchdImpact = 0;
            item->probability = item->origProbability = 0;
            item->affectsCost = item->affectsSchd = item->affectsPerf = 0;
            item->udf = 0;
            // The kind letter decides whether the cast is valid, as only these two kinds are
            // `TProdRisk` records with an action list of their own.
            if (item->kind == kKindProdRisk || item->kind == kKindProblem)
                resetActions(static_cast<TProdRisk*>(item)->actions);
        }
    }
    TRiskType& processes = element.riskTypes[0];
    for (int32_t k = 0; k < processes.questionCount; ++k) {
        TQuestion* q = processes.questions.Get(k);
        if (q == nullptr) continue;
        // Has to run before `answer` and `compliant` are cleared below, as both are needed to
        // recover the weight. With both weights 0 and `compliant` 5, `maxWeight` becomes 5; with a
        // `baseWeight` of 8 it becomes 8, whatever `compliant` holds.
        if (q->answer == kAnswerNotApplicable) {
            // A question the assessment took out gets its weight back.
            if (q->maxWeight == 0 && q->baseWeight == 0 && q->compliant > 0)
                q->maxWeight = static_cast<uint16_t>(q->compliant);
            if (q->baseWeight > 0) q->maxWeight = q->baseWeight;
        }
        q->answer = kAnswerUnknown;
        q->compliant = 0;
        q->reference.clear();
        q->refFile.clear();
        q->perform = 0;
        q->history = {};
        q->lastUpdate = 0;
        resetActions(q->actions);
    }
    element.personnel.Clear();
    element.personnelCount = 0;
    element.currentUserIds.clear();
    element.flags = 0;
    element.demo = "< >" + std::string(9, ' ');
    element.notes.clear();
    element.notesViewed = 1;
    element.modified = 1;
    // Comes last, once the action lists and personnel are emptied, so that the references match
    // what is left.
    RebuildObjectRefs(element);
}

// Looks at the name itself without following a link, so a link is `Refused` even if it leads to a
// regular file.
ModelFileState modelFileState(const std::string& path) {
    const platform::FileInfo info = Fs().info(platform::NativePath(path), false);
    if (!info.exists()) return ModelFileState::Missing;
    return info.kind == platform::FileKind::Regular ? ModelFileState::File
                                                    : ModelFileState::Refused;
}

// An empty result means the name is free or holds a regular file; the two message functions below
// then fall back to their general text.
std::string modelListNotPlainText(const ModelFolders& folders) {
    const platform::NativePath path(folders.user + kModelListName);
    const platform::FileInfo info = Fs().info(path, false);
    if (!info.exists() || info.kind == platform::FileKind::Regular) return {};
    const char* what = info.kind == platform::FileKind::SymbolicLink ? "a symbolic link"
                       : info.kind == platform::FileKind::Directory  ? "a folder"
                                                                     : "no plain file";
    return "\"" + platform::pathText(path) + "\" is " + what +
           "; the list is not written over it or through it.";
}

std::string modelListOpenFailedMessage(const ModelFolders& folders) {
    const std::string what = modelListNotPlainText(folders);
    return what.empty() ? std::string(kNoModelRightsMessage)
                        : "The knowledge-model information file cannot be used!\r\r" + what;
}

std::string modelListWriteFailedMessage(const ModelFolders& folders) {
    const std::string what = modelListNotPlainText(folders);
    return what.empty() ? std::string(kModelListWriteFailed)
                        : "Unable to update knowledge-model information file!\r\r" + what;
}

std::string modelNameTakenMessage(const std::string& path) {
    return "\"" + platform::pathText(platform::NativePath(path)) +
           "\" is not a plain file (a link or a folder is there); no model is written over it "
           "or through it.";
}

// With `replace`, an existing regular file is overwritten. In every other case the name is claimed
// by creating an empty file first, so a link or folder there makes the save fail even when
// `replace` is set. On failure the reason is left in the last element file error.
bool saveKnowledgeModel(const TElement& element, const std::string& path, int32_t today,
                        bool replace) {
    std::unique_ptr<TElement> copy;
    if (!DeepCopyElement(true, element, copy) || !copy) return false;
    // A model carries no assessment: what a keyed element protects must not leave it in the
    // clear.
    resetForNewElement(*copy, element.name, today);
    copy->flags = static_cast<uint16_t>(copy->flags & ~kElementFlagSecurityKey);
    // The reset does not touch the key fields, so they are emptied separately before the copy is
    // written.
    copy->securityKey.clear();
    copy->keyBuffer.fill(0);
    const platform::NativePath target(path);
    CopyWriteOptions options;
    options.followLinks = false;
    if (replace && modelFileState(path) == ModelFileState::File)
        return SaveElementCopy(*copy, target, options);
    // A new model takes its name exclusively: whatever appeared there meanwhile (a file, a
    // link planted by another user of a shared models folder) stays as it is.
    std::unique_ptr<platform::File> placeholder;
    if (const platform::FsResult r = Fs().createFile(target, placeholder); !r) {
        setLastElementFileError(r.error == platform::FsError::Exists ? modelNameTakenMessage(path)
                                                                     : r.message);
        return false;
    }
    // Closes the empty file before the save writes to the same name.
    placeholder.reset();
    options.keepBackup = false; // the empty file this write made is no one's previous model
    if (SaveElementCopy(*copy, target, options)) return true;
    // The reason is saved before the removal and set again after it, so the caller sees why the
    // save failed. Without the removal the empty file would stay and block the name for the next
    // attempt.
    const std::string reason = lastElementFileError();
    Fs().remove(target);
    setLastElementFileError(reason);
    return false;
}

bool createElementFromModel(const OpenElements& elements, const std::string& modelPath,
                            const std::string& name,
                            const std::function<bool(TElement&)>& setDates) {
    if (OpenElementFile(platform::NativePath(modelPath)) != kLoadOk) return false;
    // Relies on the element just opened being the last in the list.
    const int32_t index = elements.size() - 1;
    TElement* element = elements.at(index);
    // The new element has no file yet: the model's stays untouched.
    element->dataFile.Close();
    element->dataFile.path = {};
    resetForNewElement(*element, std::string(platform::trimmedView(name)), TodayJulian());
    // Runs after the reset, so the callback sees today as the first milestone and no other dates.
    // A missing callback counts as a cancel, and the element is taken out of the open list and
    // closed again.
    if (!setDates || !setDates(*element)) {
        std::unique_ptr<TElement> removed = removeOpenElement(index);
        if (removed) CloseElement(removed);
        return false;
    }
    // Levels are computed only now, from the cleared answers and the dates just set.
    TRiskType& processes = element->riskTypes[0];
    for (int32_t k = 0; k < processes.itemCount; ++k) {
        if (TTemplate* templ = asTemplate(processes.items.Get(k))) {
            templ->level = ComputeTemplateLevel(*element, *templ, true, kImpactActive);
            templ->flags = 0;
        }
    }
    return true;
}

// Builds the model in memory only; saving it is left to the caller. It has level thresholds and
// six undated milestones but adds no categories, items or questions.
std::unique_ptr<TElement> makeBlankModelElement() {
    struct Milestone {
        const char* name;
        const char* caption;
    };
    static const Milestone kMilestones[] = {
        {"Start", "Programme start"},      {"Concept", "Concept approved"},
        {"Design", "Design complete"},     {"Build", "Build complete"},
        {"Acceptance", "Acceptance test"}, {"Delivery", "Delivery to the customer"},
    };
    std::unique_ptr<TElement> element = CreateElement();
    TElement& e = *element;
    e.programID = "KORVA 4";
    e.versionID = 13;
    e.fileType = kFileTypeElement;
    e.demo = "< >" + std::string(9, ' ');
    e.name = kBlankModelName;
    e.headerLength = kElementFileHeaderLength;
    e.openMode = kOpenModeWritable;
    e.expanded = 1;
    e.notesViewed = 1;
    e.udfNames = "UDF (A)\r\nUDF (B)\r\nUDF (C)\r\nUDF (D)\r\nUDF (E)\r\nUDF (F)";
    SetDefaultLevelThresholds(e);
    for (const Milestone& def : kMilestones) {
        TMilestone* milestone = addMilestone(e);
        milestone->name = def.name;
        milestone->caption = def.caption;
        // The caption doubles as the text, with a full stop added: "Design complete" becomes
        // "Design complete."
        milestone->text = std::string(def.caption) + ".";
    }
    RebuildObjectRefs(e);
    return element;
}

} // namespace korva
