// The page's own harness, not part of the program: before main starts, it
// puts a forwarder in front of std::cin's buffer and one in front of
// std::cout's, so that the page sees what each read of the program does
// to its stream. Every call goes on to the original buffer unchanged; the
// forwarders only report, through functions that the page's JavaScript
// provides (io-library.js):
//
// - each byte that a read looks at (sgetc, which leaves it in the stream)
//   and each byte that it takes (sbumpc), with std::cin's state then;
// - each flush of std::cout, and whether anything was written since the
//   last one: a read's sentry flushes the tied std::cout first, after the
//   prompt's own std::endl has flushed it, so a flush with nothing new
//   written is where a read begins;
// - the first write after a flush, where the program goes on to write
//   again after its reads.
#include <iostream>
#include <streambuf>

extern "C" {
void kysely_input_looked(int byte, int state);
void kysely_input_took(int byte, int state);
void kysely_input_put_back(int byte, int state);
void kysely_output_flushed(int wrote, int state);
void kysely_output_writes(int state);

// std::cin's state, for the page to read after main has returned.
int kysely_input_state() { return static_cast<int>(std::cin.rdstate()); }
}

namespace {

int input_state() { return static_cast<int>(std::cin.rdstate()); }

// A buffer with no buffer of its own: every read goes through underflow
// and uflow, and so is seen.
class observed_input : public std::streambuf {
public:
    explicit observed_input(std::streambuf* source) : source_(source) {}

protected:
    int_type underflow() override
    {
        const int_type byte = source_->sgetc();
        kysely_input_looked(traits_type::eq_int_type(byte, traits_type::eof()) ? -1 : byte,
                            input_state());
        return byte;
    }

    int_type uflow() override
    {
        const int_type byte = source_->sbumpc();
        kysely_input_took(traits_type::eq_int_type(byte, traits_type::eof()) ? -1 : byte,
                          input_state());
        return byte;
    }

    int_type pbackfail(int_type byte) override
    {
        const int_type result = traits_type::eq_int_type(byte, traits_type::eof())
            ? source_->sungetc()
            : source_->sputbackc(traits_type::to_char_type(byte));
        if (!traits_type::eq_int_type(result, traits_type::eof()))
            kysely_input_put_back(result, input_state());
        return result;
    }

    std::streamsize showmanyc() override { return source_->in_avail(); }
    int sync() override { return source_->pubsync(); }
    void imbue(const std::locale& locale) override { source_->pubimbue(locale); }

private:
    std::streambuf* source_;
};

class observed_output : public std::streambuf {
public:
    explicit observed_output(std::streambuf* source) : source_(source) {}

protected:
    int_type overflow(int_type byte) override
    {
        written();
        if (traits_type::eq_int_type(byte, traits_type::eof()))
            return traits_type::not_eof(byte);
        return source_->sputc(traits_type::to_char_type(byte));
    }

    std::streamsize xsputn(const char_type* bytes, std::streamsize count) override
    {
        written();
        return source_->sputn(bytes, count);
    }

    int sync() override
    {
        const int result = source_->pubsync();
        kysely_output_flushed(wrote_ ? 1 : 0, input_state());
        wrote_ = false;
        return result;
    }

    void imbue(const std::locale& locale) override { source_->pubimbue(locale); }

private:
    void written()
    {
        if (!wrote_)
            kysely_output_writes(input_state());
        wrote_ = true;
    }

    std::streambuf* source_;
    bool wrote_ = false;
};

// Made before main, after the standard streams, which the library makes
// first.
struct observation {
    std::streambuf* const input_source = std::cin.rdbuf();
    std::streambuf* const output_source = std::cout.rdbuf();
    observed_input input{input_source};
    observed_output output{output_source};
    observation()
    {
        std::cin.rdbuf(&input);
        std::cout.rdbuf(&output);
    }
    observation(const observation&) = delete;
    observation& operator=(const observation&) = delete;
    ~observation()
    {
        std::cin.rdbuf(input_source);
        std::cout.rdbuf(output_source);
    }
} observation_of_the_streams;

}  // namespace
