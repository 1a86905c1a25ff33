"""Tools around the kalotra program: parameter sweeps over many decks."""
