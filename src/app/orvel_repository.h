#pragma once

namespace orvel {

// The search repository slot of the app root; filled in by the search client.
class OrvelRepository {
public:
    virtual ~OrvelRepository() = default;
};

} // namespace orvel
