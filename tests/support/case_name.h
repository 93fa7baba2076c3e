// Names a value-parameterised test case after its struct's `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& test_case) const
    {
        return test_case.param.name;
    }
};
