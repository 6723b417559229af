#pragma once
// Knowledge models: element files kept as the starting point of new elements, and their list
// "baseline.lst" (one model a line, "*" + name for a protected model, "+" + name for a user
// model). A model's file is its folder + name + ".k4k".
//
// Models live in two folders. Those installed with the program stay in the program folder with
// their list; when this user may not write there they all count as protected. Models the user
// saves go to the writable models folder with their own list: the program folder when this user
// may write it, else the program's folder in the user's data folder. New elements are offered
// the models of both lists, then "Blank Element" when the program folder holds it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "registry/OpenElements.h"

namespace korva {

inline constexpr const char* kModelListName = "baseline.lst";
inline constexpr const char* kModelExtension = ".k4k";
inline constexpr const char* kBlankModelName = "Blank Element";
inline constexpr size_t kModelNameLength = 48;
inline constexpr size_t kNewElementNameLength = 64;

inline constexpr const char* kNoModelRightsMessage =
    "You do not have sufficient rights to make baseline changes!";
inline constexpr const char* kModelProtectedWarning =
    "Model name is protected and cannot be overwritten!";
inline constexpr const char* kDeletePlaceholder = "(select model to delete from list)";
inline constexpr const char* kModelExistsQuestion =
    "A knowledge model with this name already exists!\r\rDo you want to overwrite the existing "
    "model?";
inline constexpr const char* kModelSavedMessage = "Knowledge model saved";
inline constexpr const char* kModelSaveFailed = "Unable to create model!";
inline constexpr const char* kDeleteModelQuestion =
    "Are you sure that you want to delete this model?\r\r      (All information in the model "
    "will be lost.)";
inline constexpr const char* kDeleteModelFailed =
    "Unable to delete model!\r\r(You may not have sufficient rights to perform this action.)";
inline constexpr const char* kModelListWriteFailed =
    "Unable to update knowledge-model information file!\r\r(You may not have sufficient rights "
    "to perform this action.)";
inline constexpr const char* kNoModelsMessage =
    "There are no baselines available with\rwhich to create new element files!";
inline constexpr const char* kBadModelNameMessage =
    "A model name becomes the name of a file: it may not contain \"/\" or control characters, "
    "and may not start with \".\".";

// One line of a model list: its marker ('*' protected, '+' user model, any other as read) and
// the model's name.
struct ModelListLine {
    char marker = 0;
    std::string name;
};
// The lines of the list: each trimmed of blanks, the marker taken off; empty names dropped.
std::vector<ModelListLine> parseModelList(std::string_view text);
// The list's text: every protected name as "*" + name, then every user name as "+" + name,
// each line ended by CR LF.
std::string formatModelList(const std::vector<std::string>& protectedNames,
                            const std::vector<std::string>& userNames);

// The folders of the models, each with a trailing '/'.
struct ModelFolders {
    std::string installed; // the program folder
    std::string user;      // where this user's models and their list go
    bool separate() const { return installed != user; }
};
// `user` is the program folder when `programFolderWritable`, else "<data folder>/korva4/".
ModelFolders knowledgeModelFolders(const std::string& programFolder, bool programFolderWritable);
// The folders of this run: the program folder, tested for this user's right to write it.
ModelFolders knowledgeModelFolders();

std::string ModelPath(const std::string& folder, const std::string& name);

// What the manager lists: the protected names (to warn about) and the user models (to delete),
// only those whose files exist. False when the writable list cannot be read or the models
// folder cannot be made or written (the manager then does not open).
struct ManagerModels {
    std::vector<std::string> protectedNames;
    std::vector<std::string> userNames;    // sorted without regard to case
    std::vector<std::string> refusedNames; // lines of the lists that name no plain file name
};
bool scanManagerModels(const ModelFolders& folders, ManagerModels& models);
// Rewrites the writable list from the manager's names; false when it cannot be written.
bool writeManagerModelList(const ModelFolders& folders, const ManagerModels& models);
// What stands at the writable list's name when that is no plain file ("\"<path>\" is a symbolic
// link; ..."), empty when it is a plain file or nothing.
std::string modelListNotPlainText(const ModelFolders& folders);
// Why the manager could not be opened, and why the list could not be written: what stands at
// the list's name when that is no plain file, else the general messages.
std::string modelListOpenFailedMessage(const ModelFolders& folders);
std::string modelListWriteFailedMessage(const ModelFolders& folders);

// A model offered for a new element.
struct ModelChoice {
    std::string name;
    std::string path;
};
// The models of both lists whose files exist, in file order (installed first), then
// "Blank Element" when the program folder holds its file. Unreadable lists are skipped; names
// that are no plain file name are left out and go to `refused`.
std::vector<ModelChoice> newElementChoices(const ModelFolders& folders,
                                           std::vector<std::string>* refused = nullptr);
// The warning naming the list lines that were left out (control characters shown as "?").
std::string refusedModelNamesMessage(const std::vector<std::string>& names);

// Whether `name` equals one of `names` without regard to letter case.
bool containsNameNoCase(const std::vector<std::string>& names, std::string_view name);
// A name that may become a file name: no "/", no control characters, not starting with ".".
bool isAcceptableModelName(std::string_view name);

// Clears from the element everything that belongs to an assessment, as a new element starts:
// persons, dates and ratings of the items, actions, answers (N/A questions get their weight
// back), personnel, header flags, the demonstration marker and the notes. The first milestone
// is dated `today`, the others undated. The element is marked modified; its object index is
// rebuilt.
void resetForNewElement(TElement& element, const std::string& name, int32_t today);

// What is at a model's file name before a model is saved there: nothing, a plain file (replaced
// only after the user agreed), or anything else (a symbolic link, a folder), which a model is
// never written over or through.
enum class ModelFileState { Missing, File, Refused };
ModelFileState modelFileState(const std::string& path);
// The message for a name whose state is Refused.
std::string modelNameTakenMessage(const std::string& path);

// Writes a model of the element to `path`: a copy, reset as a new element is, without the
// security-key flag and key. The element itself does not change. A missing file is created
// exclusively; an existing plain file is replaced (its backup copy kept) only when `replace`
// is set; a symbolic link at the name is never written through. False when nothing was
// written (lastElementFileError says why).
bool saveKnowledgeModel(const TElement& element, const std::string& path, int32_t today,
                        bool replace = false);

// Opens the model file as a new open element (the last in the list), lets go of the file, and
// resets it as a new element named `name`. Then `setDates` runs on it: true keeps the element
// (every process risk rated again with its questions recounted, its flags cleared); false
// closes it again and takes it out of the list. True when an element was added.
bool createElementFromModel(const OpenElements& elements, const std::string& modelPath,
                            const std::string& name,
                            const std::function<bool(TElement&)>& setDates);

// The knowledge model shipped as "Blank Element": no knowledge base, the default risk
// matrices, six milestones, the user-defined field captions.
std::unique_ptr<TElement> makeBlankModelElement();

} // namespace korva
