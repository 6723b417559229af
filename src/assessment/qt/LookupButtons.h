#pragma once
// The look-up buttons of the answer form ("Search:" then "&Veltrum" and "&NRX Database") and the
// file dialog with which the user locates a program that is not where the settings say.
#include <QWidget>

#include <functional>
#include <optional>

#include "assessment/KnowledgeLookup.h"

class QLabel;
class QPushButton;

namespace korva {

class TLookupButtons : public QWidget {
    Q_OBJECT
public:
    // `request` gives what is loaded now (nullopt when nothing is: the program then starts
    // without a request).
    TLookupButtons(std::function<std::optional<LookupRequest>()> request,
                   QWidget* parent = nullptr);

    QLabel* lblSearch = nullptr;
    QPushButton* VQbtn = nullptr; // Tag 1
    QPushButton* NDbtn = nullptr; // Tag 2

    // The buttons' click handler.
    LookupResult searchForInfo(SearchProgram program);

private:
    std::function<std::optional<LookupRequest>()> request_;
};

// Installs the locate dialog ("Find <name>:", starting in the parent of the program folder).
void installLookupDialogs();

} // namespace korva
