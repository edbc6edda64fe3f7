"""Particle-designer style emitter descriptions (XML plist) for each effect the game names.

Each look is a set of emitter parameters; anything a look leaves out takes the neutral value in
BASE. Emission origins are 0,0 so the emitter sits exactly where the game places its node.
"""
from xml.sax.saxutils import escape

BASE = {
    "emitterType": 0, "maxParticles": 50, "duration": -1.0, "particleLifespan": 1.0,
    "particleLifespanVariance": 0.2, "angle": 90.0, "angleVariance": 10.0, "speed": 100.0,
    "speedVariance": 20.0, "gravityx": 0.0, "gravityy": 0.0, "radialAcceleration": 0.0,
    "radialAccelVariance": 0.0, "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
    "sourcePositionx": 0.0, "sourcePositiony": 0.0, "sourcePositionVariancex": 0.0,
    "sourcePositionVariancey": 0.0, "startParticleSize": 24.0, "startParticleSizeVariance": 6.0,
    "finishParticleSize": 8.0, "finishParticleSizeVariance": 2.0,
    "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
    "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0, "startColorVarianceBlue": 0.0,
    "startColorVarianceAlpha": 0.0, "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0,
    "finishColorAlpha": 0.0, "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0,
    "finishColorVarianceBlue": 0.0, "finishColorVarianceAlpha": 0.0, "rotationStart": 0.0,
    "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
    "maxRadius": 0.0, "maxRadiusVariance": 0.0, "minRadius": 0.0, "minRadiusVariance": 0.0,
    "rotatePerSecond": 0.0, "rotatePerSecondVariance": 0.0, "blendFuncSource": 770,
    "blendFuncDestination": 1, "positionType": 0,
}
INTS = {"emitterType", "maxParticles", "blendFuncSource", "blendFuncDestination", "positionType"}


def rgb(hexcol):
    return [int(hexcol[i:i + 2], 16) / 255.0 for i in (1, 3, 5)]


def colours(start, finish, alpha0=1.0, alpha1=0.0, var=0.0):
    s, e = rgb(start), rgb(finish)
    d = {"startColorAlpha": alpha0, "finishColorAlpha": alpha1}
    for i, ch in enumerate(("Red", "Green", "Blue")):
        d["startColor" + ch] = s[i]
        d["finishColor" + ch] = e[i]
        d["startColorVariance" + ch] = var
    return d


def look_params(p):
    k = p["effect"]
    if k == "sky_sparkles":      # slow twinkles drifting down across the whole sky
        d = dict(maxParticles=50, particleLifespan=5.0, particleLifespanVariance=1.0, angle=270, angleVariance=15,
                 speed=110, speedVariance=30, sourcePositionVariancex=640, sourcePositionVariancey=60,
                 startParticleSize=22, startParticleSizeVariance=10, finishParticleSize=8, rotationEnd=180,
                 rotationEndVariance=90, **colours("#ffffff", "#fff3a0", 0.95, 0.25))
    elif k == "music_notes":     # notes rising and swaying away from the radio
        d = dict(maxParticles=6, particleLifespan=2.0, particleLifespanVariance=0.4, angle=95, angleVariance=25,
                 speed=70, speedVariance=15, tangentialAcceleration=0, tangentialAccelVariance=30,
                 startParticleSize=34, startParticleSizeVariance=6, finishParticleSize=22, rotationStart=-15,
                 rotationStartVariance=10, rotationEnd=15, rotationEndVariance=10, blendFuncDestination=771,
                 **colours(p["color"], p["color"], 1.0, 0.0))
    elif k == "burst":           # a quick round pop of stars where a step was finished
        d = dict(maxParticles=60, duration=0.25, particleLifespan=0.8, particleLifespanVariance=0.3, angle=90,
                 angleVariance=180, speed=260, speedVariance=80, gravityy=-250, radialAcceleration=-120,
                 startParticleSize=36, startParticleSizeVariance=12, finishParticleSize=6, rotationEnd=360,
                 rotationEndVariance=180, **colours("#ffe04a", "#ff6fb0", 1.0, 0.0, var=0.15))
    elif k == "celebration":     # confetti and stars raining over the whole screen
        d = dict(maxParticles=260, duration=2.0, particleLifespan=2.6, particleLifespanVariance=0.6, angle=90,
                 angleVariance=40, speed=420, speedVariance=160, gravityy=-420, sourcePositionVariancex=520,
                 sourcePositionVariancey=380, startParticleSize=40, startParticleSizeVariance=16,
                 finishParticleSize=20, rotationEnd=540, rotationEndVariance=360, blendFuncDestination=771,
                 **colours("#ff8a3b", "#5fd0ff", 1.0, 0.2, var=0.5))
    elif k == "shower":          # a fan of drops pouring down and forward from a spout or shower rose
        d = dict(maxParticles=70, particleLifespan=0.7, particleLifespanVariance=0.15, angle=300, angleVariance=12,
                 speed=170, speedVariance=30, gravityy=-350, sourcePositionVariancex=6, sourcePositionVariancey=6,
                 startParticleSize=16, startParticleSizeVariance=5, finishParticleSize=10, blendFuncDestination=771,
                 **colours("#a9e0fa", "#4fb3e8", 0.95, 0.2))
    elif k == "pointer_glow":    # a soft pulsing glow with sparks circling it
        d = dict(emitterType=1, maxParticles=30, particleLifespan=1.2, particleLifespanVariance=0.2,
                 angle=0, angleVariance=180, maxRadius=55, maxRadiusVariance=5, minRadius=5,
                 rotatePerSecond=120, rotatePerSecondVariance=20, startParticleSize=30,
                 startParticleSizeVariance=8, finishParticleSize=8, **colours("#fff27a", "#ffb347", 1.0, 0.0))
    elif k == "pipe_water":      # water bubbling along the bottom of the town map
        d = dict(maxParticles=40, particleLifespan=2.5, particleLifespanVariance=0.5, angle=60, angleVariance=15,
                 speed=120, speedVariance=30, gravityy=-40, sourcePositionVariancex=30,
                 sourcePositionVariancey=10, startParticleSize=20, startParticleSizeVariance=8,
                 finishParticleSize=30, blendFuncDestination=771, **colours("#c4ecfc", "#4fb3e8", 0.9, 0.0))
    elif k == "smoke":           # grey puffs from the boat's silencer, a few seconds after a start
        d = dict(maxParticles=30, duration=3.0, particleLifespan=1.6, particleLifespanVariance=0.4, angle=95,
                 angleVariance=12, speed=90, speedVariance=20, gravityx=20, sourcePositionVariancex=6,
                 startParticleSize=30, startParticleSizeVariance=8, finishParticleSize=70,
                 blendFuncDestination=771, **colours("#9aa5b1", "#dfe6ec", 0.85, 0.0))
    elif k == "star_burst":      # a ring of twinkling stars around the robot, one burst per restart
        d = dict(maxParticles=50, duration=0.5, particleLifespan=1.2, particleLifespanVariance=0.3, angle=90,
                 angleVariance=180, speed=200, speedVariance=60, sourcePositionVariancex=60,
                 sourcePositionVariancey=80, startParticleSize=40, startParticleSizeVariance=12,
                 finishParticleSize=4, rotationEnd=270, **colours("#fff7a8", "#ffd93b", 1.0, 0.0))
    elif k == "sand_burst":      # soil thrown up by the shovel
        d = dict(maxParticles=40, duration=0.3, particleLifespan=0.7, particleLifespanVariance=0.2, angle=90,
                 angleVariance=50, speed=220, speedVariance=60, gravityy=-600, sourcePositionVariancex=30,
                 startParticleSize=18, startParticleSizeVariance=6, finishParticleSize=10, blendFuncDestination=771,
                 **colours("#b07a4a", "#8a5a33", 1.0, 0.3))
    elif k == "rain":            # drops falling from under a cloud
        d = dict(maxParticles=60, particleLifespan=1.0, particleLifespanVariance=0.2, angle=270, angleVariance=3,
                 speed=380, speedVariance=40, sourcePositionVariancex=90, sourcePositionVariancey=5,
                 startParticleSize=14, startParticleSizeVariance=4, finishParticleSize=12, blendFuncDestination=771,
                 **colours("#a9e0fa", "#4fb3e8", 0.9, 0.6))
    elif k == "leaves":          # a handful of leaves shaken off a bush, twirling down
        d = dict(maxParticles=14, duration=0.4, particleLifespan=1.8, particleLifespanVariance=0.4, angle=90,
                 angleVariance=70, speed=90, speedVariance=30, gravityy=-120, sourcePositionVariancex=40,
                 sourcePositionVariancey=20, startParticleSize=26, startParticleSizeVariance=6, finishParticleSize=20,
                 rotationEnd=360, rotationEndVariance=180, blendFuncDestination=771,
                 **colours("#5cb85c", "#9fd86b", 1.0, 0.0))
    elif k == "shine":           # twinkles all over the clean glass
        d = dict(maxParticles=40, duration=2.5, particleLifespan=1.0, particleLifespanVariance=0.4, angle=90,
                 angleVariance=180, speed=20, speedVariance=10, sourcePositionVariancex=280,
                 sourcePositionVariancey=170, startParticleSize=40, startParticleSizeVariance=16, finishParticleSize=4,
                 rotationEnd=180, **colours("#ffffff", "#fff7a8", 1.0, 0.0))
    elif k == "splash":          # a small splash of soapy water at the towel
        d = dict(maxParticles=30, duration=0.3, particleLifespan=0.6, particleLifespanVariance=0.2, angle=90,
                 angleVariance=90, speed=160, speedVariance=50, gravityy=-500, startParticleSize=16,
                 startParticleSizeVariance=6, finishParticleSize=8, blendFuncDestination=771,
                 **colours("#c4ecfc", "#4fb3e8", 0.95, 0.2))
    elif k == "leaf_drop":       # leaves falling from where the cutter just trimmed
        d = dict(maxParticles=24, duration=0.6, particleLifespan=2.0, particleLifespanVariance=0.5, angle=270,
                 angleVariance=60, speed=80, speedVariance=30, gravityy=-150, sourcePositionVariancex=40,
                 sourcePositionVariancey=30, startParticleSize=28, startParticleSizeVariance=8, finishParticleSize=22,
                 rotationEnd=540, rotationEndVariance=180, blendFuncDestination=771,
                 **colours("#3d8f45", "#9fd86b", 1.0, 0.0))
    elif k == "screen_rain":     # rain over the whole screen from above its top edge
        d = dict(maxParticles=200, particleLifespan=1.6, particleLifespanVariance=0.2, angle=265, angleVariance=2,
                 speed=650, speedVariance=60, sourcePositionVariancex=660, sourcePositionVariancey=10,
                 startParticleSize=16, startParticleSizeVariance=4, finishParticleSize=14, blendFuncDestination=771,
                 **colours("#c4ecfc", "#4fb3e8", 0.85, 0.5))
    else:
        raise KeyError(k)
    return d


def fmt(k, v):
    if k in INTS:
        return "\t<key>%s</key>\n\t<integer>%d</integer>\n" % (k, int(v))
    return "\t<key>%s</key>\n\t<real>%s</real>\n" % (k, ("%.6f" % float(v)).rstrip("0").rstrip(".") or "0")


def plist(e):
    d = dict(BASE)
    d.update(look_params(e["look"]))
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n',
           '<plist version="1.0">\n<dict>\n',
           "\t<key>configName</key>\n\t<string>%s</string>\n" % escape(e["name"].rsplit(".", 1)[0])]
    for k in sorted(d):
        out.append(fmt(k, d[k]))
    out.append("\t<key>textureFileName</key>\n\t<string>%s</string>\n" % escape(e["texture"]))
    out.append("</dict>\n</plist>\n")
    return "".join(out)
