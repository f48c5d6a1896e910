#pragma once

#include <ostream>
#include <streambuf>

namespace Vorel::Debug {

// Accepts every character and keeps none.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type character) override;
};

// An output stream that discards everything and never enters a failed state.
class NullStream : public std::ostream {
public:
    NullStream();

private:
    NullBuffer buffer;
};

} // namespace Vorel::Debug
