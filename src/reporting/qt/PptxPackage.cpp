/*
 * Unpacks a zip archive into named parts held in memory, turns their XML into a tree that can be
 * edited, and packs the parts into a new archive. Package::read fills parts_, the bytes by name,
 * and order_, the sequence in which write puts them out; set and remove keep the two in step. To
 * change an XML part, its bytes go through parseXml, the tree is edited, and the result of
 * writeXml is handed back to set, as addOverride and addDefault do for the content types. A node
 * owns its children and points back to its parent, and the namespace lookups climb those parent
 * links. The zip functions may be fetched through Zip only after zipReady has succeeded, so read
 * and write check that first.
 */
#include "reporting/qt/PptxPackage.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <set>

#include "platform/ZipApi.h"
#include "platform/qt/QtText.h"

namespace korva::pptx {

namespace {

using Scope = std::vector<std::pair<QString, QString>>; // prefix, namespace

// Searches from the innermost scope outwards and, within one scope, from the last declaration to
// the first. The second order matters for the flat list of InScope, where the nearest declaration
// stands last. The default namespace is stored under an empty prefix, and an unknown prefix gives
// an empty string, not an error.
QString Lookup(const std::vector<Scope>& scopes, const QString& prefix) {
    for (auto s = scopes.rbegin(); s != scopes.rend(); ++s) {
        for (auto d = s->rbegin(); d != s->rend(); ++d)
            if (d->first == prefix) return d->second;
    }
    if (prefix == QLatin1String("xml"))
        return QStringLiteral("http://www.w3.org/XML/1998/namespace");
    return {};
}

// "p:sp" gives "p" and "sp"; "Types" gives an empty prefix and "Types". The empty prefix is the
// one that a plain xmlns declaration is stored under, so Lookup finds the default namespace with
// it.
void splitName(const QString& qualified, QString& prefix, QString& local) {
    const qsizetype colon = qualified.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        prefix.clear();
        local = qualified;
    } else {
        prefix = qualified.left(colon);
        local = qualified.mid(colon + 1);
    }
}

// The declarations in scope at `node`, outermost first.
Scope InScope(const XmlNode* node) {
    std::vector<const XmlNode*> chain;
    for (const XmlNode* n = node; n != nullptr; n = n->parent) chain.push_back(n);
    Scope scope;
    // Walks the chain backwards, from the root down to the node, because the callers rely on
    // nearer declarations coming later in the list.
    for (auto n = chain.rbegin(); n != chain.rend(); ++n) {
        for (const auto& [name, value] : (*n)->attributes) {
            if (name == QLatin1String("xmlns")) scope.emplace_back(QString(), value);
            if (name.startsWith(QLatin1String("xmlns:"))) scope.emplace_back(name.mid(6), value);
        }
    }
    return scope;
}

std::unique_ptr<XmlNode> Parse(QXmlStreamReader& reader, std::vector<Scope> scopes,
                               QString& error) {
    // With namespace processing off, names keep their prefixes and xmlns declarations arrive as
    // ordinary attributes, so Write can put both out unchanged. It also lets a fragment use
    // prefixes that only its context declares, which the reader would otherwise report as an
    // error.
    reader.setNamespaceProcessing(false);
    std::unique_ptr<XmlNode> root;
    XmlNode* current = nullptr;
    // Parts of a presentation nest a few dozen elements deep. A part nesting far deeper (a
    // hostile template) is refused as it is read, before its tree costs memory and the
    // writing and freeing of the tree, which go down it level by level, cost stack.
    constexpr int32_t kMaxDepth = 512;
    int32_t depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // Only declared entities end up here. Character references and the predefined ones
            // such as &amp; are resolved by the reader and arrive as Characters.
            error = QStringLiteral("the XML declares a document type or entities");
            return nullptr;
        case QXmlStreamReader::StartElement: {
            // The root counts as depth 1, so an element at depth 512 is still read and one at 513
            // ends the parse.
            if (++depth > kMaxDepth) {
                error = QStringLiteral("the XML nests elements more than %1 deep").arg(kMaxDepth);
                return nullptr;
            }
            auto node = std::make_unique<XmlNode>();
            node->name = reader.qualifiedName().toString();
            Scope declared;
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                const QString name = a.qualifiedName().toString();
                node->attributes.emplace_back(name, a.value().toString());
                if (name == QLatin1String("xmlns"))
                    declared.emplace_back(QString(), a.value().toString());
                if (name.startsWith(QLatin1String("xmlns:")))
                    declared.emplace_back(name.mid(6), a.value().toString());
            }
            for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations())
                declared.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
            // One scope is pushed for each element, even an empty one, so that the pop at its end
            // tag always removes the right entry. It must happen before the lookup below, since an
            // element may declare the prefix that its own name uses.
            scopes.push_back(std::move(declared));
            QString prefix;
            splitName(node->name, prefix, node->local);
            node->ns = Lookup(scopes, prefix);
            // No current element means that the parse is at the top level: either nothing has been
            // read yet or the root has already been closed.
            if (current == nullptr) {
                if (root) {
                    error = QStringLiteral("more than one root element");
                    return nullptr;
                }
                root = std::move(node);
                current = root.get();
            } else {
                current = current->insert(std::move(node));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            scopes.pop_back();
            // The root has no parent, so closing it sets current back to null, and text after it
            // is then dropped.
            if (current != nullptr) current = current->parent;
            break;
        case QXmlStreamReader::Characters:
            // Text is kept as it comes, including whitespace between elements, so children can
            // hold text nodes next to elements. Comments and processing instructions fall to the
            // default case and do not reach the tree.
            if (current != nullptr) {
                auto text = std::make_unique<XmlNode>();
                text->isText = true;
                text->text = reader.text().toString();
                current->insert(std::move(text));
            }
            break;
        default:
            break;
        }
    }
    // The reader also stops on malformed or cut-off input, and atEnd is true then too. Without
    // this check a half-built tree would be returned as if it were complete.
    if (reader.hasError()) {
        error = reader.errorString();
        return nullptr;
    }
    if (!root) error = QStringLiteral("no root element");
    return root;
}

// Goes down the tree recursively, one call for each level. Namespace declarations need no handling
// of their own, as they are stored among the attributes; writeCharacters escapes the text again.
void Write(QXmlStreamWriter& writer, const XmlNode& node) {
    if (node.isText) {
        writer.writeCharacters(node.text);
        return;
    }
    writer.writeStartElement(node.name);
    for (const auto& [name, value] : node.attributes) writer.writeAttribute(name, value);
    for (const auto& child : node.children) Write(writer, *child);
    writer.writeEndElement();
}

// A part name as the archive holds it: no leading "/", no "." or ".." steps, no backslash, no
// empty step, no NUL.
bool safePartName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    size_t at = 0;
    // The comparison includes the end of the name so that a closing slash shows up as an empty
    // last step: "ppt/" yields "ppt", then "" at position 4, and is refused.
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        const std::string step = name.substr(at, end - at);
        if (step.empty() || step == "." || step == "..") return false;
        at = end + 1;
    }
    return true;
}

// The archive functions. Only called once zipReady() said they are loaded: a module stays
// loaded for the run.
const ZipApi& Zip() {
    std::string error;
    return *zipApi(error);
}

bool zipReady(QString& error) {
    std::string why;
    if (zipApi(why)) return true;
    error = platform::fromCp1252(zipUnavailableText(why));
    return false;
}

QString zipErrorText(zip_error_t* error) {
    // The text belongs to the error object, so it is copied into a QString here, and callers must
    // do this before they call zip_error_fini.
    return QString::fromLocal8Bit(Zip().zip_error_strerror(error));
}

} // namespace

// ---- XmlNode ----

XmlNode* XmlNode::child(const char* nsUri, const char* localName) const {
    // Looks at direct children only and returns the first match; the pointer stays owned by this
    // node.
    for (const auto& c : children)
        if (c->is(nsUri, localName)) return c.get();
    return nullptr;
}

std::vector<XmlNode*> XmlNode::elements() const {
    std::vector<XmlNode*> out;
    // Leaves out text nodes, so a position in this list is not an index for insert; indexOf gives
    // that.
    for (const auto& c : children)
        if (!c->isText) out.push_back(c.get());
    return out;
}

QString XmlNode::attribute(const QString& qualified) const {
    for (const auto& [name, value] : attributes)
        if (name == qualified) return value;
    return {};
}

void XmlNode::setAttribute(const QString& qualified, const QString& value) {
    for (auto& [name, v] : attributes) {
        if (name == qualified) {
            v = value;
            return;
        }
    }
    // A new attribute goes to the end, while a changed one keeps its place, so the order of the
    // attributes survives an edit.
    attributes.emplace_back(qualified, value);
}

QString XmlNode::attributeNs(const char* nsUri, const char* localName) const {
    if (nsUri == nullptr || *nsUri == 0) return attribute(QLatin1String(localName));
    const QString prefix = prefixOf(QLatin1String(nsUri));
    // An attribute without a prefix belongs to no namespace. A namespace that is bound only as the
    // default therefore cannot name an attribute, and the result is empty.
    if (prefix.isNull() || prefix.isEmpty()) return {};
    return attribute(prefix + QLatin1Char(':') + QLatin1String(localName));
}

void XmlNode::setAttributeNs(const char* nsUri, const char* localName, const QString& value) {
    if (nsUri == nullptr || *nsUri == 0) {
        setAttribute(QLatin1String(localName), value);
        return;
    }
    QString prefix = prefixOf(QLatin1String(nsUri));
    // This also covers a namespace bound only as the default, since an attribute needs a real
    // prefix to be in it.
    if (prefix.isNull() || prefix.isEmpty()) {
        // Declare a prefix of our own on the element itself.
        prefix = QStringLiteral("kv");
        setAttribute(QStringLiteral("xmlns:kv"), QLatin1String(nsUri));
    }
    setAttribute(prefix + QLatin1Char(':') + QLatin1String(localName), value);
}

QString XmlNode::prefixOf(const QString& nsUri) const {
    // The scope is one flat list, so going through it backwards meets the nearest declarations
    // first.
    const Scope scope = InScope(this);
    for (auto d = scope.rbegin(); d != scope.rend(); ++d) {
        if (d->second != nsUri) continue;
        // The prefix counts only when no nearer declaration rebinds it.
        if (Lookup({scope}, d->first) == nsUri) return d->first.isNull() ? QString("") : d->first;
    }
    return QString();
}

XmlNode* XmlNode::insert(std::unique_ptr<XmlNode> node, int index) {
    // The parent link is set here for the parser, for clone and for edits alike; namespace lookups
    // and the parser's way back up depend on it.
    node->parent = this;
    XmlNode* raw = node.get();
    // A negative index or one at or past the end appends. With three children, index 3 or -1 makes
    // the node the fourth and index 0 makes it the first.
    if (index < 0 || static_cast<size_t>(index) >= children.size()) {
        children.push_back(std::move(node));
    } else {
        children.insert(children.begin() + index, std::move(node));
    }
    return raw;
}

std::unique_ptr<XmlNode> XmlNode::take(XmlNode* node) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->get() == node) {
            // Ownership passes to the caller, so dropping the result deletes the node with
            // everything below it. A node that is not a direct child is left alone and gives null.
            std::unique_ptr<XmlNode> out = std::move(*it);
            children.erase(it);
            out->parent = nullptr;
            return out;
        }
    }
    return nullptr;
}

int XmlNode::indexOf(const XmlNode* node) const {
    // Counts text nodes as well, so the result fits the index that insert takes.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == node) return static_cast<int>(i);
    return -1;
}

QString XmlNode::innerText() const {
    if (isText) return text;
    QString out;
    // Joins the text of all descendants in document order with nothing between the pieces;
    // paragraphs or runs are not separated.
    for (const auto& c : children) out += c->innerText();
    return out;
}

std::unique_ptr<XmlNode> XmlNode::clone() const {
    auto copy = std::make_unique<XmlNode>();
    copy->isText = isText;
    copy->text = text;
    copy->name = name;
    copy->ns = ns;
    copy->local = local;
    copy->attributes = attributes;
    // Children go through insert so that their parent links point into the copy. The copy itself
    // has no parent, and prefixes declared on ancestors of the source are not declared in it.
    for (const auto& c : children) copy->insert(c->clone());
    return copy;
}

std::unique_ptr<XmlNode> XmlNode::cloneWithScope() const {
    std::unique_ptr<XmlNode> copy = clone();
    // A text node has no attributes to declare prefixes on, so the plain copy is enough.
    if (isText) return copy;
    for (const auto& [prefix, uri] : InScope(this)) {
        const QString name =
            prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
        // InScope also lists the node's own declarations, which clone has already copied. Adding a
        // name twice would put two attributes of the same name on one element, which is not
        // well-formed XML.
        bool declared = false;
        for (const auto& attribute : copy->attributes) declared |= attribute.first == name;
        if (!declared) copy->attributes.emplace_back(name, uri);
    }
    return copy;
}

std::unique_ptr<XmlNode> parseXml(const QByteArray& bytes, QString& error) {
    QXmlStreamReader reader(bytes);
    return Parse(reader, {}, error);
}

std::unique_ptr<XmlNode> parseFragment(const QString& xml, const XmlNode* context) {
    QXmlStreamReader reader(xml);
    // The error text is dropped; a caller learns of a failure only from the null result.
    QString error;
    std::vector<Scope> scopes;
    // The declarations of the context lie beneath the fragment's own scopes and only serve to
    // resolve its prefixes. They are not written into the new nodes, so the fragment has to be
    // inserted where those prefixes are in scope.
    if (context != nullptr) scopes.push_back(InScope(context));
    return Parse(reader, scopes, error);
}

QByteArray writeXml(const XmlNode& root) {
    QByteArray out;
    QXmlStreamWriter writer(&out);
    // Line breaks and indents added by the writer would become text nodes when the part is parsed
    // again.
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    Write(writer, root);
    writer.writeEndDocument();
    return out;
}

// ---- Package ----

bool Package::read(const QByteArray& bytes, QString& error) {
    // The old contents go first, so after a failed read the package is empty instead of holding a
    // mixture of two archives.
    parts_.clear();
    order_.clear();
    if (!zipReady(error)) return false;
    zip_error_t zerror;
    Zip().zip_error_init(&zerror);
    // The source does not copy the bytes, and the 0 tells it not to free them. They have to stay
    // alive until the archive is discarded, which happens before this method returns.
    zip_source_t* source = Zip().zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &zerror);
    if (source == nullptr) {
        error = zipErrorText(&zerror);
        Zip().zip_error_fini(&zerror);
        return false;
    }
    zip_t* archive = Zip().zip_open_from_source(source, ZIP_RDONLY, &zerror);
    // An archive that opens takes over the source, and zip_discard later releases both. If opening
    // fails, the source still belongs to this method and is freed here.
    if (archive == nullptr) {
        error = QStringLiteral("it is no presentation package (") + zipErrorText(&zerror) +
                QLatin1Char(')');
        Zip().zip_source_free(source);
        Zip().zip_error_fini(&zerror);
        return false;
    }
    Zip().zip_error_fini(&zerror);
    bool ok = true;
    const zip_int64_t count = Zip().zip_get_num_entries(archive, 0);
    uint64_t total = 0;
    if (count < 0 || static_cast<uint64_t>(count) > kMaxEntries) {
        error = QStringLiteral("it holds too many parts");
        ok = false;
    }
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t stat;
        Zip().zip_stat_init(&stat);
        // The valid bits tell which fields libzip has filled in; name and size are used only when
        // both are set.
        if (Zip().zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            error = QStringLiteral("an entry cannot be read");
            ok = false;
            break;
        }
        const std::string name = stat.name;
        // Folder entries must be skipped before the name check, because their closing slash would
        // make safePartName refuse them and with them the whole archive.
        if (!name.empty() && name.back() == '/') continue; // a folder entry
        // A second entry of the same name would replace the first in parts_ but stand twice in
        // order_, so the archive is refused.
        if (!safePartName(name) || parts_.count(name) != 0) {
            error = QStringLiteral("it holds an entry with an unusable name");
            ok = false;
            break;
        }
        // The announced size is tested alone first, so that a huge value is refused before it is
        // added to the total. Both tests come before the buffer is allocated.
        if (stat.size > kMaxEntryBytes || total + stat.size > kMaxTotalBytes) {
            error = QStringLiteral("it is too large");
            ok = false;
            break;
        }
        total += stat.size;
        zip_file_t* file = Zip().zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) {
            error = QStringLiteral("an entry cannot be read");
            ok = false;
            break;
        }
        // One byte more than announced shows an entry that holds more than its header says.
        QByteArray data(static_cast<qsizetype>(stat.size) + 1, Qt::Uninitialized);
        zip_uint64_t got = 0;
        // For an announced size of 10 the loop asks for up to 11 bytes. A count of 11 means that
        // the entry is longer than announced and 7 that it is cut short; only exactly 10 passes
        // the test after the loop.
        while (got < stat.size + 1) {
            const zip_int64_t n = Zip().zip_fread(file, data.data() + got, stat.size + 1 - got);
            if (n < 0) {
                // A value that no accepted size can equal, so a read error ends in the same
                // "damaged" result.
                got = UINT64_MAX;
                break;
            }
            if (n == 0) break;
            got += static_cast<zip_uint64_t>(n);
        }
        Zip().zip_fclose(file);
        if (got != stat.size) {
            error = QStringLiteral("an entry is damaged");
            ok = false;
            break;
        }
        data.truncate(static_cast<qsizetype>(stat.size));
        parts_[name] = std::move(data);
        order_.push_back(name);
    }
    // Nothing in the archive was changed, so it is discarded rather than closed; this also frees
    // the source.
    Zip().zip_discard(archive);
    if (ok && !has("[Content_Types].xml")) {
        error = QStringLiteral("it has no list of content types");
        ok = false;
    }
    if (!ok) {
        parts_.clear();
        order_.clear();
    }
    return ok;
}

bool Package::write(QByteArray& zip, QString& error) const {
    if (!zipReady(error)) return false;
    zip_error_t zerror;
    Zip().zip_error_init(&zerror);
    zip_source_t* target = Zip().zip_source_buffer_create(nullptr, 0, 0, &zerror);
    if (target == nullptr) {
        error = zipErrorText(&zerror);
        Zip().zip_error_fini(&zerror);
        return false;
    }
    zip_t* archive = Zip().zip_open_from_source(target, ZIP_TRUNCATE, &zerror);
    if (archive == nullptr) {
        error = zipErrorText(&zerror);
        Zip().zip_source_free(target);
        Zip().zip_error_fini(&zerror);
        return false;
    }
    Zip().zip_error_fini(&zerror);
    // Closing or discarding the archive drops its reference to the target. The extra reference
    // taken here keeps the finished bytes readable afterwards, and in return each path below must
    // free the target itself.
    Zip().zip_source_keep(target);
    // The content types first, as readers that peek at the archive expect.
    std::vector<std::string> order = order_;
    const auto types = std::find(order.begin(), order.end(), "[Content_Types].xml");
    // Moves the one entry to the front and keeps the others in sequence: a, b, types, c becomes
    // types, a, b, c. Only the local copy changes, not order_.
    if (types != order.end()) std::rotate(order.begin(), types, types + 1);
    bool ok = true;
    for (const std::string& name : order) {
        const QByteArray& bytes = parts_.at(name);
        // The bytes are not copied, and libzip reads them only in zip_close. The parts must
        // therefore stay unchanged until then, which holds as this method is const and works on
        // parts_ directly.
        zip_source_t* source = Zip().zip_source_buffer(archive, bytes.constData(),
                                                       static_cast<zip_uint64_t>(bytes.size()), 0);
        if (source == nullptr) {
            ok = false;
            break;
        }
        const zip_int64_t index =
            Zip().zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // A successful zip_file_add hands the source to the archive; after a failed one it has to
        // be freed here.
        if (index < 0) {
            Zip().zip_source_free(source);
            ok = false;
            break;
        }
        // PNG and JPEG data is already compressed, so deflating it would cost time and save next
        // to nothing. The comparison is case-sensitive, so "a.PNG" is deflated.
        const bool picture = name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 ||
                                                 name.compare(name.size() - 4, 4, ".jpg") == 0);
        Zip().zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                       picture ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (!ok) {
        // The message belongs to the archive and has to be copied before the archive is discarded.
        error = QString::fromLocal8Bit(Zip().zip_strerror(archive));
        Zip().zip_discard(archive);
        Zip().zip_source_free(target);
        return false;
    }
    // The compressing and writing happen here. If it fails, the archive is still open and must be
    // discarded as well.
    if (Zip().zip_close(archive) != 0) {
        error = QString::fromLocal8Bit(Zip().zip_strerror(archive));
        Zip().zip_discard(archive);
        Zip().zip_source_free(target);
        return false;
    }
    zip.clear();
    if (Zip().zip_source_open(target) != 0) {
        error = QStringLiteral("the archive cannot be read back");
        Zip().zip_source_free(target);
        return false;
    }
    // The length is found by seeking to the end and asking for the position; the second seek goes
    // back so that the read starts at the first byte.
    Zip().zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = Zip().zip_source_tell(target);
    Zip().zip_source_seek(target, 0, SEEK_SET);
    if (size < 0) {
        ok = false;
    } else {
        zip.resize(static_cast<qsizetype>(size));
        ok = Zip().zip_source_read(target, zip.data(), static_cast<zip_uint64_t>(size)) == size;
    }
    Zip().zip_source_close(target);
    Zip().zip_source_free(target);
    if (!ok) error = QStringLiteral("the archive cannot be read back");
    return ok;
}

const QByteArray& Package::data(const std::string& name) const {
    // A missing part gives a reference to this shared empty array, so it looks the same as an
    // empty part; has tells them apart.
    static const QByteArray none;
    const auto it = parts_.find(name);
    return it == parts_.end() ? none : it->second;
}

void Package::set(const std::string& name, QByteArray bytes) {
    // A replaced part keeps its place in the archive and a new one goes to the end. Without the
    // check a name could stand in order_ twice and be written twice.
    if (parts_.count(name) == 0) order_.push_back(name);
    parts_[name] = std::move(bytes);
}

void Package::remove(const std::string& name) {
    parts_.erase(name);
    // order_ must lose the name too, because write looks up each of its names with at, which
    // throws for a missing one.
    order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
}

std::string Package::relsPartOf(const std::string& part) {
    // "ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels".
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

std::vector<Relationship> Package::relationships(const std::string& part) const {
    std::vector<Relationship> rels;
    const std::string relsPart = part.empty() ? std::string("_rels/.rels") : relsPartOf(part);
    if (!has(relsPart)) return rels;
    QString error;
    const auto root = parseXml(data(relsPart), error);
    // A part that does not parse gives an empty list, just like one that is missing.
    if (!root) return rels;
    for (XmlNode* r : root->elements()) {
        if (r->local != QLatin1String("Relationship")) continue;
        rels.push_back({r->attribute(QStringLiteral("Id")), r->attribute(QStringLiteral("Type")),
                        r->attribute(QStringLiteral("Target")),
                        r->attribute(QStringLiteral("TargetMode")) == QLatin1String("External")});
    }
    return rels;
}

void Package::setRelationships(const std::string& part, const std::vector<Relationship>& rels) {
    // Writes the whole list anew, so a caller that adds one relationship must pass the existing
    // ones along. An empty list still produces a part, with no entries in it.
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    writer.writeStartElement(QStringLiteral("Relationships"));
    writer.writeAttribute(QStringLiteral("xmlns"), QLatin1String(kNsRels));
    for (const Relationship& r : rels) {
        writer.writeStartElement(QStringLiteral("Relationship"));
        writer.writeAttribute(QStringLiteral("Id"), r.id);
        writer.writeAttribute(QStringLiteral("Type"), r.type);
        writer.writeAttribute(QStringLiteral("Target"), r.target);
        if (r.external)
            writer.writeAttribute(QStringLiteral("TargetMode"), QStringLiteral("External"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    set(part.empty() ? std::string("_rels/.rels") : relsPartOf(part), out);
}

std::string Package::resolve(const std::string& part, const QString& target) {
    std::string t = target.toStdString();
    const size_t hash = t.find('#');
    if (hash != std::string::npos) t.erase(hash);
    std::vector<std::string> steps;
    // A target with a leading slash counts from the package root; others start in the folder of
    // the part. For "ppt/slides/slide1.xml" and "../media/image1.png" the steps begin as ppt,
    // slides; ".." takes slides off, and the result is "ppt/media/image1.png".
    if (t.empty() || t.front() != '/') {
        const size_t slash = part.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash);
        size_t at = 0;
        while (at < folder.size()) {
            size_t end = folder.find('/', at);
            if (end == std::string::npos) end = folder.size();
            steps.push_back(folder.substr(at, end - at));
            at = end + 1;
        }
    }
    size_t at = 0;
    while (at <= t.size()) {
        size_t end = t.find('/', at);
        if (end == std::string::npos) end = t.size();
        const std::string step = t.substr(at, end - at);
        if (step == "..") {
            // A ".." at the root has nothing to take off and is ignored, so the result cannot lead
            // out of the package.
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        at = end + 1;
    }
    std::string out;
    // The result has no leading slash, which is the form of the names in parts_.
    for (const std::string& s : steps) out += (out.empty() ? "" : "/") + s;
    return out;
}

QString Package::relativeTarget(const std::string& from, const std::string& to) {
    const size_t slash = from.rfind('/');
    // The folder keeps its slash so that "ppt/slides/" does not match "ppt/slidesOld/a.xml". From
    // "ppt/presentation.xml" to "ppt/slides/slide1.xml" gives "slides/slide1.xml"; a part outside
    // the folder gets a target from the root, such as "/ppt/media/image1.png". Both forms lead
    // back through resolve.
    const std::string folder = slash == std::string::npos ? "" : from.substr(0, slash + 1);
    if (!folder.empty() && to.compare(0, folder.size(), folder) == 0)
        return QString::fromStdString(to.substr(folder.size()));
    return QStringLiteral("/") + QString::fromStdString(to);
}

void Package::addOverride(const std::string& part, const QString& contentType) {
    QString error;
    auto root = parseXml(data("[Content_Types].xml"), error);
    if (!root) return;
    const QString partName = QStringLiteral("/") + QString::fromStdString(part);
    // An existing entry for the part stays as it is, even if its content type differs from the one
    // passed.
    for (XmlNode* e : root->elements())
        if (e->local == QLatin1String("Override") &&
            e->attribute(QStringLiteral("PartName")).compare(partName, Qt::CaseInsensitive) == 0)
            return;
    auto node = parseFragment(
        QStringLiteral("<Override xmlns=\"%1\" PartName=\"%2\" ContentType=\"%3\"/>")
            .arg(QLatin1String(kNsTypes), partName.toHtmlEscaped(), contentType.toHtmlEscaped()));
    // The parser keeps attributes in written order, so xmlns has to stay first in the markup
    // above, or this would erase another attribute.
    node->attributes.erase(node->attributes.begin()); // the default namespace is the root's
    root->insert(std::move(node));
    set("[Content_Types].xml", writeXml(*root));
}

void Package::addDefault(const QString& extension, const QString& contentType) {
    QString error;
    auto root = parseXml(data("[Content_Types].xml"), error);
    if (!root) return;
    for (XmlNode* e : root->elements())
        if (e->local == QLatin1String("Default") &&
            e->attribute(QStringLiteral("Extension")).compare(extension, Qt::CaseInsensitive) == 0)
            return;
    auto node =
        parseFragment(QStringLiteral("<Default xmlns=\"%1\" Extension=\"%2\" ContentType=\"%3\"/>")
                          .arg(QLatin1String(kNsTypes), extension, contentType));
    node->attributes.erase(node->attributes.begin());
    // Goes in front of the existing entries, whereas addOverride appends, so new defaults stand
    // before new overrides.
    root->insert(std::move(node), 0);
    set("[Content_Types].xml", writeXml(*root));
}

QString Package::contentTypeOf(const std::string& part) const {
    QString error;
    const auto root = parseXml(data("[Content_Types].xml"), error);
    if (!root) return {};
    const QString partName = QStringLiteral("/") + QString::fromStdString(part);
    // An Override for the exact part wins over the Default for its extension, so the first loop
    // must finish before the second starts. Without an Override, "ppt/slides/slide1.xml" gets the
    // type given for "xml".
    for (XmlNode* e : root->elements())
        if (e->local == QLatin1String("Override") &&
            e->attribute(QStringLiteral("PartName")).compare(partName, Qt::CaseInsensitive) == 0)
            return e->attribute(QStringLiteral("ContentType"));
    const size_t dot = part.rfind('.');
    const QString ext =
        dot == std::string::npos ? QString() : QString::fromStdString(part.substr(dot + 1));
    for (XmlNode* e : root->elements())
        if (e->local == QLatin1String("Default") &&
            e->attribute(QStringLiteral("Extension")).compare(ext, Qt::CaseInsensitive) == 0)
            return e->attribute(QStringLiteral("ContentType"));
    return {};
}

QString newRelationshipId(const std::vector<Relationship>& rels) {
    std::set<QString> used;
    for (const Relationship& r : rels) used.insert(r.id);
    // Starting one past the count usually hits a free number at once. With rId1, rId4 and rId7 it
    // tries rId4, finds it taken and returns rId5; an empty list gives rId1. The loop ends because
    // the used ids are finite.
    for (int n = static_cast<int>(rels.size()) + 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (used.count(id) == 0) return id;
    }
}

} // namespace korva::pptx
