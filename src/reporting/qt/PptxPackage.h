#pragma once
// The package side of our presentation writer: a presentation file (.pptx) is a zip archive of
// XML parts and pictures tied together by relationship parts and a content-types list. This
// reads a template package with limits on every entry, keeps its parts in memory, lets the
// export change them as small XML trees and writes the package back as zip bytes.
//
// XML is read with QXmlStreamReader; a document with a document type declaration (and so any
// entity of its own) is refused. Element names are kept as written (prefix and all) and also
// resolved to their namespace, so the export matches elements by namespace and local name.
#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korva::pptx {

// Namespaces of the parts the export reads and writes.
inline constexpr const char* kNsP = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsRels =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kNsTypes =
    "http://schemas.openxmlformats.org/package/2006/content-types";

// Relationship types.
inline constexpr const char* kRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kRelSlide =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
inline constexpr const char* kRelSlideLayout =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout";
inline constexpr const char* kRelSlideMaster =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster";
inline constexpr const char* kRelImage =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kRelNotesSlide =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide";

inline constexpr const char* kTypeSlide =
    "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
inline constexpr const char* kTypeSlideLayout =
    "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml";

// One node of an XML tree: an element, or a run of character data.
struct XmlNode {
    bool isText = false;
    QString text;                                        // character data
    QString name;                                        // the element's name as written
    QString ns;                                          // its namespace
    QString local;                                       // its local name
    std::vector<std::pair<QString, QString>> attributes; // as written, declarations included
    std::vector<std::unique_ptr<XmlNode>> children;
    XmlNode* parent = nullptr;

    bool is(const char* nsUri, const char* localName) const {
        return !isText && local == QLatin1String(localName) && ns == QLatin1String(nsUri);
    }
    // The first child element of that name, or null.
    XmlNode* child(const char* nsUri, const char* localName) const;
    std::vector<XmlNode*> elements() const;
    // An attribute by its name as written ("r:embed" takes the prefix the document uses).
    QString attribute(const QString& qualified) const;
    void setAttribute(const QString& qualified, const QString& value);
    // An attribute by namespace and local name (no namespace: unprefixed).
    QString attributeNs(const char* nsUri, const char* localName) const;
    void setAttributeNs(const char* nsUri, const char* localName, const QString& value);
    // The prefix bound to a namespace at this element (empty for the default namespace; null
    // QString when unbound).
    QString prefixOf(const QString& nsUri) const;
    // Adds a child (taking it over) at `index` (-1: at the end); returns it.
    XmlNode* insert(std::unique_ptr<XmlNode> node, int index = -1);
    std::unique_ptr<XmlNode> take(XmlNode* node);
    int indexOf(const XmlNode* node) const;
    // All character data below.
    QString innerText() const;
    std::unique_ptr<XmlNode> clone() const;
    // A copy that declares every namespace in scope here, so it keeps its meaning in any
    // other document.
    std::unique_ptr<XmlNode> cloneWithScope() const;
};

// Parses a document; null with `error` set when it is not well formed or declares a document
// type.
std::unique_ptr<XmlNode> parseXml(const QByteArray& bytes, QString& error);
// Parses a fragment written with its own namespace declarations, resolved as a child of
// `context` (for namespaces the fragment leaves to its new parent).
std::unique_ptr<XmlNode> parseFragment(const QString& xml, const XmlNode* context = nullptr);
// The document with an XML declaration (standalone).
QByteArray writeXml(const XmlNode& root);

// A relationship of a part.
struct Relationship {
    QString id;
    QString type;
    QString target;
    bool external = false;
};

// The parts of a package, in their order in the archive.
class Package {
public:
    // Limits of a package read from a template.
    static constexpr uint64_t kMaxEntries = 4096;
    static constexpr uint64_t kMaxEntryBytes = 64ull << 20;
    static constexpr uint64_t kMaxTotalBytes = 256ull << 20;

    // Reads zip bytes; false with a sentence in `error` when the archive is damaged, holds an
    // entry outside the package's own names or breaks a limit.
    bool read(const QByteArray& zip, QString& error);
    // The archive of all parts.
    bool write(QByteArray& zip, QString& error) const;

    bool has(const std::string& name) const { return parts_.count(name) != 0; }
    const QByteArray& data(const std::string& name) const;
    void set(const std::string& name, QByteArray bytes);
    void remove(const std::string& name);
    std::vector<std::string> names() const { return order_; }

    // The relationships of a part (from its "_rels/<name>.rels" part).
    std::vector<Relationship> relationships(const std::string& part) const;
    void setRelationships(const std::string& part, const std::vector<Relationship>& rels);
    // The part a relationship target names, seen from `part`.
    static std::string resolve(const std::string& part, const QString& target);
    // The target by which `from` names the part `to`.
    static QString relativeTarget(const std::string& from, const std::string& to);
    static std::string relsPartOf(const std::string& part);

    // Content types: an override for a part, a default for an extension.
    void addOverride(const std::string& part, const QString& contentType);
    void addDefault(const QString& extension, const QString& contentType);
    QString contentTypeOf(const std::string& part) const;

private:
    std::map<std::string, QByteArray> parts_;
    std::vector<std::string> order_;
};

// A fresh id ("rId" + a number) not used by `rels`.
QString newRelationshipId(const std::vector<Relationship>& rels);

} // namespace korva::pptx
