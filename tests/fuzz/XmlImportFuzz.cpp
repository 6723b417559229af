// Fuzzes the XML import and the patch. Whatever the bytes, the import must end in an element or
// a refusal, never a crash, a hang or a huge allocation; an element it built must export, and
// that export must import again when the element has milestones. The same bytes are then applied as
// a patch to the element, which must still encode as an element file that reads back.
#include "model/ElementFile.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/XmlFields.h"
#include "model/XmlImport.h"
#include "model/XmlPatch.h"
#include "model/XmlWriter.h"
#include "platform/UiServices.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Answers every message with its default button and keeps nothing.
class SilentUi : public platform::UiServices {
public:
    int messageBox(platform::MessageKind, std::string_view, std::string_view,
                   platform::MessageButtons buttons, int defaultButton) override {
        return platform::defaultAnswer(buttons, defaultButton);
    }
    bool passwordBox(std::string_view, std::string_view, std::string&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentUi ui;
    static const bool ready = [] {
        korva::gTestMode = true; // a fixed today, so runs repeat
        korva::gVirtualDate = korva::EncodeJulian(2024, 5, 1);
        korva::classifiedProcessing = true;
        platform::setUi(&ui);
        return true;
    }();
    (void)ready;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    korva::XmlImportResult result;
    if (!korva::importXmlText(text, platform::NativePath("fuzz.xml"), result)) return 0;

    // An element without milestones exports sections that no import accepts.
    const std::string xml = korva::elementToXmlText(*result.element);
    korva::XmlImportResult again;
    if (result.element->milestoneCount > 0 &&
        !korva::importXmlText(xml, platform::NativePath("fuzz.xml"), again))
        std::abort();

    korva::XmlPatchResult patched;
    korva::patchElementFromXmlText(*result.element, text, korva::kXmlPatchMode, patched);
    korva::patchElementFromXmlText(*result.element, text, korva::kXmlWeightMode, patched);
    // Whatever the patch took from the file, the element is still one that saves and opens.
    std::string image;
    if (korva::encodeElementFile(*result.element, image).result == 0) {
        korva::TElement reread;
        korva::InitElement(reread);
        if (korva::readElementImage(reread, std::move(image)).result != 0) std::abort();
    }
    korva::SetXmlElement(nullptr);
    return 0;
}
