package org.stagekit.lib;

import java.util.ArrayList;
import java.util.List;

/**
 * The host's sound class: the library's audio engine calls these static methods for every
 * effect and for the background music. On a phone, effects play on a SoundPool (playEffect
 * returns its stream id) and music on a MediaPlayer, both reading the files from the package's
 * assets. This host plays nothing: it records each call, in order, as "method(arg,arg)", and
 * hands out increasing host ids.
 *
 * Contract: a host id is greater than 0 and never reused while the library runs; a stop, pause
 * or resume of an effect that has already ended is ignored. Volumes are 0..1.
 */
public class StagekitSound {
    private static final List<String> calls = new ArrayList<>();
    private static int nextId = 1;

    public static void preloadEffect(String file) { record("preloadEffect", file); }
    public static int playEffect(String file, boolean loop) {
        synchronized (calls) {
            int id = nextId++;
            record("playEffect", file, loop, id);
            return id;
        }
    }
    public static void stopEffect(int hostId) { record("stopEffect", hostId); }
    public static void pauseEffect(int hostId) { record("pauseEffect", hostId); }
    public static void resumeEffect(int hostId) { record("resumeEffect", hostId); }
    public static void stopAllEffects() { record("stopAllEffects"); }
    public static void pauseAllEffects() { record("pauseAllEffects"); }
    public static void resumeAllEffects() { record("resumeAllEffects"); }
    public static void setEffectsVolume(float volume) { record("setEffectsVolume", volume); }
    /** One effect's own volume: it plays at this times the effects volume. */
    public static void setEffectVolume(int hostId, float volume) { record("setEffectVolume", hostId, volume); }

    public static void playMusic(String file, boolean loop) { record("playMusic", file, loop); }
    public static void stopMusic() { record("stopMusic"); }
    public static void pauseMusic() { record("pauseMusic"); }
    public static void resumeMusic() { record("resumeMusic"); }
    public static void setMusicVolume(float volume) { record("setMusicVolume", volume); }

    /** The calls so far, e.g. playEffect("Click.mp3",false,3) (the last value: the id handed back). */
    public static List<String> calls() {
        synchronized (calls) {
            return new ArrayList<>(calls);
        }
    }

    public static void clear() {
        synchronized (calls) {
            calls.clear();
        }
    }

    private static void record(String method, Object... args) {
        StringBuilder b = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append(',');
            Object a = args[i];
            if (a instanceof String) b.append('"').append(a).append('"');
            else if (a instanceof Float) b.append(String.format(java.util.Locale.ROOT, "%.2f", (Float) a));
            else b.append(a);
        }
        synchronized (calls) {
            calls.add(b.append(')').toString());
        }
    }
}
