// A console dialogue that shows how C++ formatted stream input behaves:
// it asks for an int, a float and a char, echoes them in one sentence
// and waits for one more Enter.
#include <iostream>

int main()
{
    // A read skipped because an earlier one failed leaves its answer as it
    // was, so each answer starts printable: 0 for the numbers, '?' for the
    // character. A failed number read stores what the library stores there
    // (0 when there is no number, a limit or infinity when out of range).
    int integer_answer = 0;
    float float_answer = 0.0f;
    char char_answer = '?';

    // std::endl writes the newline and flushes, so each prompt is on the
    // screen before the read after it waits for input.
    std::cout << " Anna luku (int):  " << std::endl;
    std::cin >> integer_answer;

    std::cout << " Anna luku (float):  " << std::endl;
    std::cin >> float_answer;

    std::cout << " Anna kirjain tai merkki (char): " << std::endl;
    std::cin >> char_answer;

    std::cout << "\nLuvut olivat " << integer_answer << " ja " << float_answer
              << ", annettu merkki  " << char_answer << std::endl;

    // The first get() takes the newline that ended the last answer, the
    // second waits for Enter. Once a read has failed, both return at once.
    std::cin.get();
    std::cin.get();

    return 0;
}
