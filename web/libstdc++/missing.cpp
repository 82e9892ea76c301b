// What libstdc++ asks of the C library and the unwinder that Emscripten's
// lack, for the page's libstdc++ program only (web/libstdcxx.cmake).
// Emscripten's C library has no wcsftime, and its build without exception
// catching no unwinder to throw with: the program throws nothing, and a
// throw that reached here would have nowhere to go, so it stops the
// program as an uncaught exception does.
#include <cstdlib>
#include <ctime>
#include <cwchar>

struct _Unwind_Exception;

extern "C" {
int _Unwind_RaiseException(_Unwind_Exception*);
int _Unwind_Resume_or_Rethrow(_Unwind_Exception*);
std::size_t wcsftime(wchar_t*, std::size_t, const wchar_t*, const std::tm*);
}

int _Unwind_RaiseException(_Unwind_Exception*)
{
    std::abort();
}

int _Unwind_Resume_or_Rethrow(_Unwind_Exception*)
{
    std::abort();
}

// Only time_put<wchar_t> calls it, which the program never uses; it
// writes nothing, as for a result that does not fit.
std::size_t wcsftime(wchar_t*, std::size_t, const wchar_t*, const std::tm*)
{
    return 0;
}
