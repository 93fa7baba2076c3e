// The yardstick for start-up cost: reads a word with >> and writes it back, and nothing else.
#include <iostream>
#include <string>

int main()
{
    std::string word;
    std::cin >> word;
    std::cout << word << '\n';
}
