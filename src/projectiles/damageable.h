#pragma once
// What a player bullet and the shield bubble hurt: the enemy's own rules decide
// between shield and lives. Enemy components implement it beside their component
// base, so a bullet finds it on the object it entered.
namespace sky {

class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void loseLife(float amount) = 0;
};

}  // namespace sky
