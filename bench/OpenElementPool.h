#pragma once
// Maximum-capacity elements for the benchmarks, put into and taken out of the list of open
// elements as often as a run needs, so that each element is generated only once.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "model/ElementFixtures.h"
#include "model/ModelState.h"

namespace korva {

class OpenElementPool {
public:
    // `prepare` runs once on every newly generated element (scope bits, expansion).
    explicit OpenElementPool(std::function<void(TElement&)> prepare)
        : prepare_(std::move(prepare)) {}

    // Leaves exactly `count` elements open.
    void Open(int32_t count) {
        while (gElementCount > count) pool_.push_back(RemoveOpenElement(gElementCount - 1));
        while (gElementCount < count) {
            std::unique_ptr<TElement> element;
            if (!pool_.empty()) {
                element = std::move(pool_.back());
                pool_.pop_back();
            } else {
                element = MakeFixtureElement(MaximumElementShape());
                if (prepare_) prepare_(*element);
            }
            AppendOpenElement(element);
        }
    }

private:
    std::function<void(TElement&)> prepare_;
    std::vector<std::unique_ptr<TElement>> pool_;
};

} // namespace korva
