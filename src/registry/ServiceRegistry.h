#pragma once
// Services one part of the program offers the others, registered at start-up: the open
// dispatcher, the steps of the first show and the first activation, the element set-up
// dialogs, saving before closing. Whoever needs a service asks for it (find) and does without it
// when it is missing (a test that registers only some parts).
//
// A service is named by a typed key: the key carries the service's signature, so providing or
// asking for it with another signature does not compile. Every key is declared once, in
// registry/ServiceKeys.h, beside the part that provides it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace korva {

template <class Signature> struct ServiceKey { std::string_view id; };

class ServiceRegistry {
public:
    // Provides (or replaces) the service of `key`. An empty function withdraws it.
    template <class Signature>
    void provide(ServiceKey<Signature> key,
                 std::type_identity_t<std::function<Signature>> service) {
        if (!service) {
            withdraw(key.id);
            return;
        }
        auto slot = std::make_unique<Slot<Signature>>();
        slot->service = std::move(service);
        services_.insert_or_assign(std::string(key.id), std::move(slot));
        if (changed_) changed_();
    }

    // The service, or an empty function when nobody provides it.
    template <class Signature> std::function<Signature> find(ServiceKey<Signature> key) const {
        const auto it = services_.find(key.id);
        if (it == services_.end()) return {};
        // Two keys of one id with different signatures would land here; the key table's test
        // keeps ids unique, and a mismatch still finds nothing rather than calling wrongly.
        if (const auto* slot = dynamic_cast<const Slot<Signature>*>(it->second.get()))
            return slot->service;
        return {};
    }

    template <class Signature> bool has(ServiceKey<Signature> key) const {
        return static_cast<bool>(find(key));
    }
    template <class Signature> void withdraw(ServiceKey<Signature> key) { withdraw(key.id); }

    // The ids of the services provided now.
    template <class Visit> void forEachId(Visit&& visit) const {
        for (const auto& [id, slot] : services_) visit(std::string_view(id));
    }

    // Told whenever a service is provided or withdrawn (commands may depend on them).
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

private:
    struct SlotBase {
        virtual ~SlotBase() = default;
    };
    template <class Signature> struct Slot final : SlotBase { std::function<Signature> service; };

    void withdraw(std::string_view id) {
        if (const auto it = services_.find(id); it != services_.end()) {
            services_.erase(it);
            if (changed_) changed_();
        }
    }

    std::map<std::string, std::unique_ptr<SlotBase>, std::less<>> services_;
    std::function<void()> changed_;
};

} // namespace korva
