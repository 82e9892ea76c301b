/* The same dialogue written with C stdio and linked dynamically: the
   yardstick for what the statically linked program may cost to run. */
#include <stdio.h>

int main(void)
{
    int integer_answer = 0;
    float float_answer = 0.0f;
    char char_answer = '?';

    puts(" Anna luku (int):  ");
    fflush(stdout);
    scanf("%d", &integer_answer);
    puts(" Anna luku (float):  ");
    fflush(stdout);
    scanf("%f", &float_answer);
    puts(" Anna kirjain tai merkki (char): ");
    fflush(stdout);
    scanf(" %c", &char_answer);
    printf("\nLuvut olivat %d ja %g, annettu merkki  %c\n",
           integer_answer, (double)float_answer, char_answer);
    fflush(stdout);
    getchar();
    getchar();
    return 0;
}
