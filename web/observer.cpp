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
//
// The reports are kept here, in a buffer that the page reads once the
// program next asks for input or writes, when the buffer is full, and
// after main: a call from WebAssembly to JavaScript for every byte would
// cost more than the read itself.
#include <iostream>
#include <streambuf>

extern "C" {
// The buffers' addresses, told once before main; and that it is
// full, or that main has returned: the page reads it and empties it.
void kysely_observations_at(int* reports, unsigned char* taken_bytes);
void kysely_observations_full();

// std::cin's state, for the page to read after main has returned, once it
// has read the last reports.
int kysely_input_state();
}

namespace {

int input_state() { return static_cast<int>(std::cin.rdstate()); }

// What is reported, each as three ints: what happened (reads.js names the
// kinds in this order), the byte (-1 for none, or for the end of input)
// and std::cin's state then. Bytes taken one after another, with the same
// state, are one report, took_bytes, whose second int is how many (the
// bytes themselves are the next ones of taken_bytes); of looks one after
// another, only the last is reported, and a byte looked at and then taken
// is reported as taken only. The buffer's first
// int is how many reports it holds, its second how many taken bytes.
enum report_kind { looked, took, put_back, flushed, flushed_nothing, writes, took_bytes };
constexpr int reports_at_most = 4096;
constexpr int taken_at_most = 64 * 1024;
int reports[2 + 3 * reports_at_most];
unsigned char taken_bytes[taken_at_most];

void report(report_kind kind, int byte)
{
    int& count = reports[0];
    // A read looks at a byte again and again before it takes it: the last
    // look is the one that counts.
    if (kind == looked && count > 0) {
        int* const last = &reports[2 + 3 * (count - 1)];
        if (last[0] == looked && last[2] == input_state()) {
            last[1] = byte;
            return;
        }
    }
    int* const at = &reports[2 + 3 * count];
    at[0] = kind;
    at[1] = byte;
    at[2] = input_state();
    if (++count == reports_at_most)
        kysely_observations_full();
}

void report_taken(unsigned char byte)
{
    int& count = reports[0];
    int& taken = reports[1];
    const int state = input_state();
    int* last = count > 0 ? &reports[2 + 3 * (count - 1)] : nullptr;
    // A read looks at each byte before it takes it: the look says nothing
    // that the take does not, and would cut the run of bytes taken.
    if (last && last[0] == looked && last[2] == state) {
        --count;
        last = count > 0 ? last - 3 : nullptr;
    }
    taken_bytes[taken++] = byte;
    if (last && last[0] == took_bytes && last[2] == state) {
        ++last[1];
    } else {
        int* const at = &reports[2 + 3 * count];
        at[0] = took_bytes;
        at[1] = 1;
        at[2] = state;
        ++count;
    }
    if (count == reports_at_most || taken == taken_at_most)
        kysely_observations_full();
}

// A buffer with no buffer of its own: every read goes through underflow
// and uflow, and so is seen.
class observed_input : public std::streambuf {
public:
    explicit observed_input(std::streambuf* source) : source_(source) {}

protected:
    int_type underflow() override
    {
        const int_type byte = source_->sgetc();
        report(looked, traits_type::eq_int_type(byte, traits_type::eof()) ? -1 : byte);
        return byte;
    }

    int_type uflow() override
    {
        const int_type byte = source_->sbumpc();
        if (traits_type::eq_int_type(byte, traits_type::eof()))
            report(took, -1);
        else
            report_taken(static_cast<unsigned char>(traits_type::to_char_type(byte)));
        return byte;
    }

    int_type pbackfail(int_type byte) override
    {
        const int_type result = traits_type::eq_int_type(byte, traits_type::eof())
            ? source_->sungetc()
            : source_->sputbackc(traits_type::to_char_type(byte));
        if (!traits_type::eq_int_type(result, traits_type::eof()))
            report(put_back, result);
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
        report(wrote_ ? flushed : flushed_nothing, -1);
        wrote_ = false;
        return result;
    }

    void imbue(const std::locale& locale) override { source_->pubimbue(locale); }

private:
    void written()
    {
        if (!wrote_)
            report(writes, -1);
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
        kysely_observations_at(reports, taken_bytes);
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

int kysely_input_state()
{
    kysely_observations_full();
    return input_state();
}
